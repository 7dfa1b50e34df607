#include "app/startup/SingleWindow.h"
#include "app/startup/SingleWindowMessage.h"
#include "app/startup/SingleWindowPeers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <windows.h>

#include <sddl.h>

namespace verandel {

using namespace single_window;

namespace {

struct THandle {
    HANDLE H = nullptr;
    THandle() = default;
    explicit THandle(HANDLE Handle) { Reset(Handle); }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    ~THandle() { Reset(nullptr); }
    void Reset(HANDLE Handle)
    {
        if (H)
            ::CloseHandle(H);
        H = Handle == INVALID_HANDLE_VALUE ? nullptr : Handle;
    }
};

// The account a process runs as, as the string form of its SID; empty when it cannot be read.
QString ProcessUser(HANDLE Process)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(Process, TOKEN_QUERY, &token))
        return QString();
    const THandle owned(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size ? size : 1);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return QString();
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return QString();
    const QString user = QString::fromWCharArray(text);
    ::LocalFree(text);
    return user;
}

QString OwnUser()
{
    return ProcessUser(::GetCurrentProcess());
}

DWORD Remaining(const QDeadlineTimer& Deadline)
{
    return DWORD(qMax<qint64>(0, Deadline.remainingTime()));
}

// Waits for an overlapped operation begun on Pipe; false (and the operation cancelled) when it
// failed or did not end before the deadline.
bool Finish(HANDLE Pipe, OVERLAPPED& Operation, BOOL Begun, DWORD& Moved, const QDeadlineTimer& Deadline)
{
    if (!Begun && ::GetLastError() != ERROR_IO_PENDING)
        return false;
    if (::WaitForSingleObject(Operation.hEvent, Remaining(Deadline)) != WAIT_OBJECT_0)
        ::CancelIoEx(Pipe, &Operation);
    return ::GetOverlappedResult(Pipe, &Operation, &Moved, TRUE) != 0;
}

QByteArray NativeName(const QString& File)
{
    return QByteArray(reinterpret_cast<const char*>(File.utf16()), File.size() * 2);
}

// A name as the later start sent it, which must be a whole path.
std::optional<QString> Decoded(const QByteArray& Name)
{
    if (Name.size() % 2 != 0)
        return std::nullopt;
    const QString path(reinterpret_cast<const QChar*>(Name.constData()), Name.size() / 2);
    if (path.contains(QChar(0)) || !QDir::isAbsolutePath(path))
        return std::nullopt;
    return path;
}

// A connection, read or answer of an instance; its end comes through the server's port.
struct TOperation {
    OVERLAPPED Overlapped{};
    THandle Event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    bool Pending = false;

    OVERLAPPED* Fresh()
    {
        Overlapped = OVERLAPPED{};
        Overlapped.hEvent = Event.H;
        return &Overlapped;
    }

    // Began: the result of the call that began it.
    bool Begun(BOOL Began)
    {
        Pending = Began || ::GetLastError() == ERROR_IO_PENDING;
        return Pending;
    }

    // Its memory may go once this returns.
    void Cancel(HANDLE Pipe)
    {
        if (!Pending)
            return;
        DWORD moved = 0;
        ::CancelIoEx(Pipe, &Overlapped);
        ::GetOverlappedResult(Pipe, &Overlapped, &moved, TRUE);
        Pending = false;
    }
};

// One instance of the pipe: first waiting for a client, then serving it.
struct TInstance {
    ULONG_PTR Key; // never used again: what still comes for an instance that is gone finds none
    THandle Pipe;
    TOperation Reading; // the connection, then each read
    TOperation Writing; // the answer
    TPeers::TId Peer = 0;
    char Chunk[65536];

    TInstance(ULONG_PTR InstanceKey, HANDLE Handle) : Key(InstanceKey), Pipe(Handle) { }
    TInstance(const TInstance&) = delete;
    TInstance& operator=(const TInstance&) = delete;
    ~TInstance()
    {
        Reading.Cancel(Pipe.H);
        Writing.Cancel(Pipe.H);
    }

    bool Valid() const { return Pipe.H && Reading.Event.H && Writing.Event.H; }
};

} // namespace

// The instances' operations end at one completion port, whose thread hands each end to the
// window's thread. (Wine's thread pool may still call a wait that was just stopped, so the
// instances are not watched through wait callbacks.)
struct TSingleWindow::TServer {
    THandle Port{::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)};
    std::wstring Path;
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    std::map<ULONG_PTR, std::unique_ptr<TInstance>> Instances;
    ULONG_PTR NextKey = 1;
    ULONG_PTR Waiting = 0; // the instance a new client connects to
    std::map<TPeers::TId, ULONG_PTR> Clients;
    TPeers Peers{256};
    QObject Receiver; // where the port's thread hands the ends
    std::thread Taker;
    QTimer Sweep; // the clients' patience
    QTimer Backoff; // no instance could be made for the next client: try again shortly
    TSingleWindow* Window = nullptr;

    TServer() = default;
    TServer(const TServer&) = delete;
    TServer& operator=(const TServer&) = delete;
    ~TServer()
    {
        if (Taker.joinable()) {
            ::PostQueuedCompletionStatus(Port.H, 0, 0, nullptr);
            Taker.join();
        }
        Instances.clear();
        if (Descriptor)
            ::LocalFree(Descriptor);
    }

    void Take()
    {
        for (;;) {
            DWORD moved = 0;
            ULONG_PTR key = 0;
            OVERLAPPED* overlapped = nullptr;
            const BOOL ended = ::GetQueuedCompletionStatus(Port.H, &moved, &key, &overlapped, INFINITE);
            if (!overlapped)
                return; // the server ends
            const DWORD error = ended ? ERROR_SUCCESS : ::GetLastError();
            QMetaObject::invokeMethod(
                &Receiver, [this, key, overlapped, moved, error] { Completed(key, overlapped, moved, error); },
                Qt::QueuedConnection);
        }
    }

    TInstance* Find(ULONG_PTR Key) const
    {
        const auto found = Instances.find(Key);
        return found == Instances.end() ? nullptr : found->second.get();
    }

    TInstance* Client(TPeers::TId Id) const
    {
        const auto found = Clients.find(Id);
        return found == Clients.end() ? nullptr : Find(found->second);
    }

    // Error: why the last instance could not be made.
    std::unique_ptr<TInstance> NewInstance(bool First, DWORD* Error = nullptr)
    {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, Descriptor, FALSE};
        const HANDLE pipe = ::CreateNamedPipeW(
            Path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (First ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, PIPE_UNLIMITED_INSTANCES,
            4096, 4096, 0, &attributes);
        if (Error)
            *Error = ::GetLastError();
        auto instance = std::make_unique<TInstance>(NextKey++, pipe);
        if (!instance->Valid() || !::CreateIoCompletionPort(instance->Pipe.H, Port.H, instance->Key, 0))
            return nullptr;
        return instance;
    }

    bool Connect(TInstance& Instance)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (Instance.Reading.Begun(::ConnectNamedPipe(Instance.Pipe.H, Instance.Reading.Fresh())))
                return true;
            // Connected before it was waited for: no operation ends, so the port is told.
            if (::GetLastError() == ERROR_PIPE_CONNECTED)
                return ::PostQueuedCompletionStatus(Port.H, 0, Instance.Key, &Instance.Reading.Overlapped);
            // A client came and went before it was waited for: the instance is free again.
            if (::GetLastError() != ERROR_NO_DATA)
                return false;
            ::DisconnectNamedPipe(Instance.Pipe.H);
        }
        return false;
    }

    // Makes the instance the next client connects to; false when it cannot be.
    bool Wait(std::unique_ptr<TInstance> Instance)
    {
        if (!Instance || !Connect(*Instance))
            return false;
        Waiting = Instance->Key;
        Instances[Waiting] = std::move(Instance);
        return true;
    }

    void WaitAgain()
    {
        if (Wait(NewInstance(false)))
            return;
        // Out of instances or memory: the client that has been sending longest gives way, and
        // another instance is tried shortly; the name stays served.
        if (const auto oldest = Peers.Oldest())
            End(*oldest);
        Backoff.start();
    }

    static bool Read(TInstance& Instance)
    {
        return Instance.Reading.Begun(
            ::ReadFile(Instance.Pipe.H, Instance.Chunk, sizeof Instance.Chunk, nullptr, Instance.Reading.Fresh()));
    }

    void Completed(ULONG_PTR Key, OVERLAPPED* Overlapped, DWORD Moved, DWORD Error)
    {
        TInstance* instance = Find(Key);
        if (!instance)
            return;
        if (Overlapped == &instance->Writing.Overlapped) {
            instance->Writing.Pending = false;
            if (Error != ERROR_SUCCESS || Moved != DWORD(Ready.size()))
                End(instance->Peer);
            return;
        }
        instance->Reading.Pending = false;
        if (Key == Waiting)
            Connected(*instance, Error);
        else
            Step(instance->Peer,
                 Error == ERROR_SUCCESS ? QByteArrayView(instance->Chunk, qsizetype(Moved)) : QByteArrayView());
    }

    void Connected(TInstance& Instance, DWORD Error)
    {
        Waiting = 0;
        if (Error != ERROR_SUCCESS) {
            Instances.erase(Instance.Key);
            WaitAgain();
            return;
        }
        const TPeers::TId id = Peers.Add();
        Instance.Peer = id;
        Clients[id] = Instance.Key;
        if (!Sweep.isActive())
            Sweep.start();
        if (const auto oldest = Peers.OverCount())
            End(*oldest);
        WaitAgain();
        if (TInstance* still = Client(id); still && !Read(*still))
            End(id);
    }

    // Bytes from the client; empty: it ended its side, or the read failed.
    void Step(TPeers::TId Id, QByteArrayView Bytes)
    {
        Act(Id, Peers.Received(Id, Bytes));
        while (const auto most = Peers.OverBound())
            End(*most);
        if (TInstance* still = Client(Id); still && !still->Reading.Pending && !Read(*still))
            End(Id);
    }

    void Act(TPeers::TId Id, const TPeers::TAction& Action)
    {
        Carry(Peers, Id, Action,
              {Decoded,
               [&] {
                   TInstance* instance = Client(Id);
                   return instance
                       && instance->Writing.Begun(::WriteFile(instance->Pipe.H, Ready.data(), DWORD(Ready.size()),
                                                              nullptr, instance->Writing.Fresh()));
               },
               [&] { End(Id); }, [this](const QStringList& Files) { Window->Arrived(Files); }});
    }

    void End(TPeers::TId Id)
    {
        Peers.Remove(Id);
        const auto found = Clients.find(Id);
        if (found == Clients.end())
            return;
        Instances.erase(found->second);
        Clients.erase(found);
        if (Clients.empty())
            Sweep.stop();
    }

    void Patience()
    {
        // What came while the window could not look (it was busy) counts.
        QCoreApplication::sendPostedEvents(&Receiver, QEvent::MetaCall);
        for (const TPeers::TId id : Peers.AllExpired())
            End(id);
    }
};

TSingleWindow::TSingleWindow(const QString& Name, QObject* Parent) : QObject(Parent), FName(Name) { }

TSingleWindow::~TSingleWindow() = default;

QString TSingleWindow::UserName()
{
    const QString user = OwnUser();
    DWORD session = 0;
    if (user.isEmpty() || !::ProcessIdToSessionId(::GetCurrentProcessId(), &session))
        return QString();
    return QStringLiteral("\\\\.\\pipe\\verandel-window-%1-%2").arg(session).arg(user);
}

TSingleWindow::THandOver TSingleWindow::HandOver(const QString& Name, const QStringList& Files)
{
    if (Name.isEmpty())
        return THandOver::NoWindow;
    const QDeadlineTimer deadline(AnswerMs);
    const std::wstring path = Name.toStdWString();
    THandle pipe;
    for (;;) {
        pipe.Reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe.H)
            break;
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return THandOver::NoWindow;
        // Every instance taken: the window makes the next one as it accepts.
        if (error != ERROR_PIPE_BUSY || deadline.hasExpired())
            return THandOver::NoAnswer;
        ::WaitNamedPipeW(path.c_str(), qMax<DWORD>(1, Remaining(deadline)));
    }
    // Another account could have taken the name first: files go only to a window of this user.
    ULONG serverId = 0;
    if (!::GetNamedPipeServerProcessId(pipe.H, &serverId))
        return THandOver::NoAnswer;
    const THandle server(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverId));
    if (!server.H || ProcessUser(server.H) != OwnUser())
        return THandOver::NoAnswer;
    // The window may come to the front though this start, not it, was the user's last action.
    ::AllowSetForegroundWindow(serverId);
    const THandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED operation{};
    const auto send = [&](QByteArrayView Bytes) {
        operation = OVERLAPPED{};
        operation.hEvent = event.H;
        DWORD moved = 0;
        return Finish(pipe.H, operation, ::WriteFile(pipe.H, Bytes.data(), DWORD(Bytes.size()), nullptr, &operation),
                      moved, deadline)
            && moved == DWORD(Bytes.size());
    };
    QList<QByteArray> names;
    for (const QString& file : Files)
        names << NativeName(file);
    if (!send(Message(names)))
        return THandOver::NoAnswer;
    QByteArray answer;
    char chunk[16];
    while (answer.size() < Ready.size()) {
        operation = OVERLAPPED{};
        operation.hEvent = event.H;
        DWORD moved = 0;
        if (!Finish(pipe.H, operation,
                    ::ReadFile(pipe.H, chunk, DWORD(Ready.size() - answer.size()), nullptr, &operation), moved,
                    deadline)
            || !moved)
            break;
        answer.append(chunk, qsizetype(moved));
    }
    // Past the wait this start opens its own window, so it must not confirm any more.
    if (answer != Ready || deadline.hasExpired() || !send(Take))
        return THandOver::NoAnswer;
    return THandOver::Taken;
}

TSingleWindow::TListen TSingleWindow::Listen()
{
    const QString user = OwnUser();
    if (FName.isEmpty() || user.isEmpty())
        return TListen::Failed;
    auto server = std::make_unique<TServer>();
    server->Window = this;
    server->Path = FName.toStdWString();
    // The user alone may open it, and the user owns it, whoever the token's default owner is.
    const std::wstring rights = QStringLiteral("O:%1D:P(A;;GA;;;%1)").arg(user).toStdWString();
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(rights.c_str(), SDDL_REVISION_1, &server->Descriptor,
                                                                nullptr))
        return TListen::Failed;
    if (!server->Port.H)
        return TListen::Failed;
    DWORD error = 0;
    std::unique_ptr<TInstance> first = server->NewInstance(true, &error);
    if (!first) {
        // Taken already: by a window of ours, or by someone else.
        return error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY ? TListen::Held : TListen::Failed;
    }
    TServer& served = *server;
    served.Sweep.setInterval(200);
    connect(&served.Sweep, &QTimer::timeout, this, [&served] { served.Patience(); });
    served.Backoff.setSingleShot(true);
    served.Backoff.setInterval(100);
    connect(&served.Backoff, &QTimer::timeout, this, [&served] {
        if (!served.Waiting)
            served.WaitAgain();
    });
    if (!served.Wait(std::move(first)))
        return TListen::Failed;
    served.Taker = std::thread([&served] { served.Take(); });
    FServer = std::move(server);
    return TListen::Listening;
}

} // namespace verandel

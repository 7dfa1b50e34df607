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
    HANDLE Token = nullptr;
    if (!::OpenProcessToken(Process, TOKEN_QUERY, &Token))
        return QString();
    const THandle Owned(Token);
    DWORD Size = 0;
    ::GetTokenInformation(Token, TokenUser, nullptr, 0, &Size);
    std::vector<char> Buffer(Size ? Size : 1);
    if (!::GetTokenInformation(Token, TokenUser, Buffer.data(), Size, &Size))
        return QString();
    wchar_t* Text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(Buffer.data())->User.Sid, &Text))
        return QString();
    const QString User = QString::fromWCharArray(Text);
    ::LocalFree(Text);
    return User;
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
    const QString Path(reinterpret_cast<const QChar*>(Name.constData()), Name.size() / 2);
    if (Path.contains(QChar(0)) || !QDir::isAbsolutePath(Path))
        return std::nullopt;
    return Path;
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
        DWORD Moved = 0;
        ::CancelIoEx(Pipe, &Overlapped);
        ::GetOverlappedResult(Pipe, &Overlapped, &Moved, TRUE);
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
            DWORD Moved = 0;
            ULONG_PTR Key = 0;
            OVERLAPPED* Overlapped = nullptr;
            const BOOL Ended = ::GetQueuedCompletionStatus(Port.H, &Moved, &Key, &Overlapped, INFINITE);
            if (!Overlapped)
                return; // the server ends
            const DWORD Error = Ended ? ERROR_SUCCESS : ::GetLastError();
            QMetaObject::invokeMethod(
                &Receiver, [this, Key, Overlapped, Moved, Error] { Completed(Key, Overlapped, Moved, Error); },
                Qt::QueuedConnection);
        }
    }

    TInstance* Find(ULONG_PTR Key) const
    {
        const auto Found = Instances.find(Key);
        return Found == Instances.end() ? nullptr : Found->second.get();
    }

    TInstance* Client(TPeers::TId Id) const
    {
        const auto Found = Clients.find(Id);
        return Found == Clients.end() ? nullptr : Find(Found->second);
    }

    // Error: why the last instance could not be made.
    std::unique_ptr<TInstance> NewInstance(bool First, DWORD* Error = nullptr)
    {
        SECURITY_ATTRIBUTES Attributes{sizeof Attributes, Descriptor, FALSE};
        const HANDLE Pipe = ::CreateNamedPipeW(
            Path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (First ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, PIPE_UNLIMITED_INSTANCES,
            4096, 4096, 0, &Attributes);
        if (Error)
            *Error = ::GetLastError();
        auto Instance = std::make_unique<TInstance>(NextKey++, Pipe);
        if (!Instance->Valid() || !::CreateIoCompletionPort(Instance->Pipe.H, Port.H, Instance->Key, 0))
            return nullptr;
        return Instance;
    }

    bool Connect(TInstance& Instance)
    {
        for (int Try = 0; Try < 2; ++Try) {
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
        if (const auto Oldest = Peers.Oldest())
            End(*Oldest);
        Backoff.start();
    }

    static bool Read(TInstance& Instance)
    {
        return Instance.Reading.Begun(
            ::ReadFile(Instance.Pipe.H, Instance.Chunk, sizeof Instance.Chunk, nullptr, Instance.Reading.Fresh()));
    }

    void Completed(ULONG_PTR Key, OVERLAPPED* Overlapped, DWORD Moved, DWORD Error)
    {
        TInstance* Instance = Find(Key);
        if (!Instance)
            return;
        if (Overlapped == &Instance->Writing.Overlapped) {
            Instance->Writing.Pending = false;
            if (Error != ERROR_SUCCESS || Moved != DWORD(Ready.size()))
                End(Instance->Peer);
            return;
        }
        Instance->Reading.Pending = false;
        if (Key == Waiting)
            Connected(*Instance, Error);
        else
            Step(Instance->Peer,
                 Error == ERROR_SUCCESS ? QByteArrayView(Instance->Chunk, qsizetype(Moved)) : QByteArrayView());
    }

    void Connected(TInstance& Instance, DWORD Error)
    {
        Waiting = 0;
        if (Error != ERROR_SUCCESS) {
            Instances.erase(Instance.Key);
            WaitAgain();
            return;
        }
        const TPeers::TId Id = Peers.Add();
        Instance.Peer = Id;
        Clients[Id] = Instance.Key;
        if (!Sweep.isActive())
            Sweep.start();
        if (const auto Oldest = Peers.OverCount())
            End(*Oldest);
        WaitAgain();
        if (TInstance* Still = Client(Id); Still && !Read(*Still))
            End(Id);
    }

    // Bytes from the client; empty: it ended its side, or the read failed.
    void Step(TPeers::TId Id, QByteArrayView Bytes)
    {
        Act(Id, Peers.Received(Id, Bytes));
        while (const auto Most = Peers.OverBound())
            End(*Most);
        if (TInstance* Still = Client(Id); Still && !Still->Reading.Pending && !Read(*Still))
            End(Id);
    }

    void Act(TPeers::TId Id, const TPeers::TAction& Action)
    {
        Carry(Peers, Id, Action,
              {Decoded,
               [&] {
                   TInstance* Instance = Client(Id);
                   return Instance
                       && Instance->Writing.Begun(::WriteFile(Instance->Pipe.H, Ready.data(), DWORD(Ready.size()),
                                                              nullptr, Instance->Writing.Fresh()));
               },
               [&] { End(Id); }, [this](const QStringList& Files) { Window->Arrived(Files); }});
    }

    void End(TPeers::TId Id)
    {
        Peers.Remove(Id);
        const auto Found = Clients.find(Id);
        if (Found == Clients.end())
            return;
        Instances.erase(Found->second);
        Clients.erase(Found);
        if (Clients.empty())
            Sweep.stop();
    }

    void Patience()
    {
        // What came while the window could not look (it was busy) counts.
        QCoreApplication::sendPostedEvents(&Receiver, QEvent::MetaCall);
        for (const TPeers::TId Id : Peers.AllExpired())
            End(Id);
    }
};

TSingleWindow::TSingleWindow(const QString& Name, QObject* Parent) : QObject(Parent), FName(Name) { }

TSingleWindow::~TSingleWindow() = default;

QString TSingleWindow::UserName()
{
    const QString User = OwnUser();
    DWORD Session = 0;
    if (User.isEmpty() || !::ProcessIdToSessionId(::GetCurrentProcessId(), &Session))
        return QString();
    return QStringLiteral("\\\\.\\pipe\\verandel-window-%1-%2").arg(Session).arg(User);
}

TSingleWindow::THandOver TSingleWindow::HandOver(const QString& Name, const QStringList& Files)
{
    if (Name.isEmpty())
        return THandOver::NoWindow;
    const QDeadlineTimer Deadline(AnswerMs);
    const std::wstring Path = Name.toStdWString();
    THandle Pipe;
    for (;;) {
        Pipe.Reset(::CreateFileW(Path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (Pipe.H)
            break;
        const DWORD Error = ::GetLastError();
        if (Error == ERROR_FILE_NOT_FOUND)
            return THandOver::NoWindow;
        // Every instance taken: the window makes the next one as it accepts.
        if (Error != ERROR_PIPE_BUSY || Deadline.hasExpired())
            return THandOver::NoAnswer;
        ::WaitNamedPipeW(Path.c_str(), qMax<DWORD>(1, Remaining(Deadline)));
    }
    // Another account could have taken the name first: files go only to a window of this user.
    ULONG ServerId = 0;
    if (!::GetNamedPipeServerProcessId(Pipe.H, &ServerId))
        return THandOver::NoAnswer;
    const THandle Server(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ServerId));
    if (!Server.H || ProcessUser(Server.H) != OwnUser())
        return THandOver::NoAnswer;
    // The window may come to the front though this start, not it, was the user's last action.
    ::AllowSetForegroundWindow(ServerId);
    const THandle Event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED Operation{};
    const auto Send = [&](QByteArrayView Bytes) {
        Operation = OVERLAPPED{};
        Operation.hEvent = Event.H;
        DWORD Moved = 0;
        return Finish(Pipe.H, Operation, ::WriteFile(Pipe.H, Bytes.data(), DWORD(Bytes.size()), nullptr, &Operation),
                      Moved, Deadline)
            && Moved == DWORD(Bytes.size());
    };
    QList<QByteArray> Names;
    for (const QString& File : Files)
        Names << NativeName(File);
    if (!Send(Message(Names)))
        return THandOver::NoAnswer;
    QByteArray Answer;
    char Chunk[16];
    while (Answer.size() < Ready.size()) {
        Operation = OVERLAPPED{};
        Operation.hEvent = Event.H;
        DWORD Moved = 0;
        if (!Finish(Pipe.H, Operation,
                    ::ReadFile(Pipe.H, Chunk, DWORD(Ready.size() - Answer.size()), nullptr, &Operation), Moved,
                    Deadline)
            || !Moved)
            break;
        Answer.append(Chunk, qsizetype(Moved));
    }
    // Past the wait this start opens its own window, so it must not confirm any more.
    if (Answer != Ready || Deadline.hasExpired() || !Send(Take))
        return THandOver::NoAnswer;
    return THandOver::Taken;
}

TSingleWindow::TListen TSingleWindow::Listen()
{
    const QString User = OwnUser();
    if (FName.isEmpty() || User.isEmpty())
        return TListen::Failed;
    auto Server = std::make_unique<TServer>();
    Server->Window = this;
    Server->Path = FName.toStdWString();
    // The user alone may open it, and the user owns it, whoever the token's default owner is.
    const std::wstring Rights = QStringLiteral("O:%1D:P(A;;GA;;;%1)").arg(User).toStdWString();
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(Rights.c_str(), SDDL_REVISION_1, &Server->Descriptor,
                                                                nullptr))
        return TListen::Failed;
    if (!Server->Port.H)
        return TListen::Failed;
    DWORD Error = 0;
    std::unique_ptr<TInstance> First = Server->NewInstance(true, &Error);
    if (!First) {
        // Taken already: by a window of ours, or by someone else.
        return Error == ERROR_ACCESS_DENIED || Error == ERROR_PIPE_BUSY ? TListen::Held : TListen::Failed;
    }
    TServer& S = *Server;
    S.Sweep.setInterval(200);
    connect(&S.Sweep, &QTimer::timeout, this, [&S] { S.Patience(); });
    S.Backoff.setSingleShot(true);
    S.Backoff.setInterval(100);
    connect(&S.Backoff, &QTimer::timeout, this, [&S] {
        if (!S.Waiting)
            S.WaitAgain();
    });
    if (!S.Wait(std::move(First)))
        return TListen::Failed;
    S.Taker = std::thread([&S] { S.Take(); });
    FServer = std::move(Server);
    return TListen::Listening;
}

} // namespace verandel

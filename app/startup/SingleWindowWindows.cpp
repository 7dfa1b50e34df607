#include "app/startup/SingleWindow.h"
#include "app/startup/SingleWindowMessage.h"
#include "app/startup/SingleWindowPeers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>
#include <QWinEventNotifier>

#include <map>
#include <optional>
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

// One instance of the pipe, served on the window's thread: an overlapped operation at a time,
// its end signalled through the event the notifier watches. It is deleted from the event loop,
// as its notifier's call may be the one under way.
class TInstance : public QObject {
public:
    THandle Pipe;
    THandle Event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED Operation{};
    QWinEventNotifier* Notifier = nullptr;
    bool Pending = false;
    bool ConnectedAtOnce = false;
    char Chunk[65536];

    explicit TInstance(HANDLE Handle) : Pipe(Handle)
    {
        if (Event.H)
            Notifier = new QWinEventNotifier(Event.H, this);
    }
    ~TInstance() override { Cancel(); }

    bool Valid() const { return Pipe.H && Event.H; }

    void Cancel()
    {
        if (Pending && !ConnectedAtOnce) {
            DWORD Moved = 0;
            ::CancelIoEx(Pipe.H, &Operation);
            ::GetOverlappedResult(Pipe.H, &Operation, &Moved, TRUE);
        }
        Pending = false;
    }

    OVERLAPPED* Fresh()
    {
        Operation = OVERLAPPED{};
        Operation.hEvent = Event.H;
        ::ResetEvent(Event.H);
        return &Operation;
    }

    // Began: the result of the call that began the operation.
    bool Begun(BOOL Began)
    {
        Pending = Began || ::GetLastError() == ERROR_IO_PENDING;
        return Pending;
    }

    bool Connect()
    {
        if (Begun(::ConnectNamedPipe(Pipe.H, Fresh())))
            return true;
        if (::GetLastError() != ERROR_PIPE_CONNECTED)
            return false;
        // Connected before it was waited for: no operation ends, and the event is ours to set.
        Pending = true;
        ConnectedAtOnce = true;
        ::SetEvent(Event.H);
        return true;
    }

    bool Read() { return Begun(::ReadFile(Pipe.H, Chunk, sizeof Chunk, nullptr, Fresh())); }

    // The operation under way: true and what it moved once it has ended well; Failed when it
    // ended badly; false without Failed while it is still under way.
    bool Ended(DWORD& Moved, bool& Failed)
    {
        Failed = false;
        Moved = 0;
        if (!Pending)
            return false;
        if (ConnectedAtOnce) {
            ConnectedAtOnce = false;
            Pending = false;
            return true;
        }
        if (::GetOverlappedResult(Pipe.H, &Operation, &Moved, FALSE)) {
            Pending = false;
            return true;
        }
        if (::GetLastError() == ERROR_IO_INCOMPLETE)
            return false;
        Pending = false;
        Failed = true;
        return false;
    }

    bool Write(QByteArrayView Bytes)
    {
        DWORD Moved = 0;
        OVERLAPPED* Writing = Fresh();
        const BOOL Began = ::WriteFile(Pipe.H, Bytes.data(), DWORD(Bytes.size()), nullptr, Writing);
        return Finish(Pipe.H, *Writing, Began, Moved, QDeadlineTimer(100)) && Moved == DWORD(Bytes.size());
    }

    void Close()
    {
        Cancel();
        Notifier->setEnabled(false);
        ::DisconnectNamedPipe(Pipe.H);
        Pipe.Reset(nullptr);
    }
};

} // namespace

struct TSingleWindow::TServer {
    std::wstring Path;
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    TInstance* Waiting = nullptr; // the instance a new client connects to
    std::map<TPeers::TId, TInstance*> Clients;
    TPeers Peers{256};
    QTimer Sweep; // the clients' patience
    QTimer Backoff; // no instance could be made for the next client: try again shortly
    TSingleWindow* Window = nullptr;

    ~TServer()
    {
        delete Waiting;
        for (const auto& [Id, Instance] : Clients)
            delete Instance;
        if (Descriptor)
            ::LocalFree(Descriptor);
    }

    // Error: why the last instance could not be made.
    TInstance* NewInstance(bool First, DWORD* Error = nullptr)
    {
        SECURITY_ATTRIBUTES Attributes{sizeof Attributes, Descriptor, FALSE};
        const HANDLE Pipe = ::CreateNamedPipeW(
            Path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (First ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, PIPE_UNLIMITED_INSTANCES,
            4096, 4096, 0, &Attributes);
        if (Error)
            *Error = ::GetLastError();
        auto* Instance = new TInstance(Pipe);
        if (!Instance->Valid()) {
            delete Instance;
            return nullptr;
        }
        return Instance;
    }

    // Makes the instance the next client connects to; false when none could be made.
    bool Wait(TInstance* Instance)
    {
        if (!Instance || !Instance->Connect()) {
            delete Instance;
            return false;
        }
        Waiting = Instance;
        QObject::connect(Instance->Notifier, &QWinEventNotifier::activated, Window, [this, Instance] {
            if (Instance == Waiting)
                Connected();
        });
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

    void Connected()
    {
        TInstance* Instance = Waiting;
        DWORD Moved = 0;
        bool Failed = false;
        if (!Instance->Ended(Moved, Failed)) {
            if (!Failed)
                return; // not ended after all: its end sets the event again
            Waiting = nullptr;
            Instance->Close();
            Instance->deleteLater();
            WaitAgain();
            return;
        }
        Waiting = nullptr;
        const TPeers::TId Id = Peers.Add();
        Clients[Id] = Instance;
        QObject::disconnect(Instance->Notifier, nullptr, Window, nullptr);
        QObject::connect(Instance->Notifier, &QWinEventNotifier::activated, Window, [this, Id] { Step(Id); });
        if (!Sweep.isActive())
            Sweep.start();
        if (const auto Oldest = Peers.OverCount())
            End(*Oldest);
        WaitAgain();
        if (Clients.count(Id) && !Instance->Read())
            End(Id);
    }

    // The client's operation under way ended, or may have.
    void Step(TPeers::TId Id)
    {
        const auto Found = Clients.find(Id);
        if (Found == Clients.end())
            return;
        TInstance* Instance = Found->second;
        DWORD Moved = 0;
        bool Failed = false;
        if (!Instance->Ended(Moved, Failed) && !Failed)
            return;
        Act(Id, Peers.Received(Id, Failed ? QByteArrayView() : QByteArrayView(Instance->Chunk, qsizetype(Moved))));
        while (const auto Most = Peers.OverBound())
            End(*Most);
        const auto Still = Clients.find(Id);
        if (Still != Clients.end() && !Still->second->Pending && !Still->second->Read())
            End(Id);
    }

    void Act(TPeers::TId Id, const TPeers::TAction& Action)
    {
        Carry(Peers, Id, Action,
              {Decoded, [&] { return Clients[Id]->Write(Ready); }, [&] { End(Id); },
               [this](const QStringList& Files) { Window->Arrived(Files); }});
    }

    void End(TPeers::TId Id)
    {
        Peers.Remove(Id);
        const auto Found = Clients.find(Id);
        if (Found == Clients.end())
            return;
        Found->second->Close();
        Found->second->deleteLater();
        Clients.erase(Found);
        if (Clients.empty())
            Sweep.stop();
    }

    void Patience()
    {
        for (const TPeers::TId Id : Peers.AllExpired()) {
            // What came while the window could not look (it was stopped, or busy) counts.
            Step(Id);
            if (Peers.Expired(Id))
                End(Id);
        }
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
    DWORD Error = 0;
    TInstance* First = Server->NewInstance(true, &Error);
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
    if (!S.Wait(First))
        return TListen::Failed;
    FServer = std::move(Server);
    return TListen::Listening;
}

} // namespace verandel

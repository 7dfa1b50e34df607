#include "app/startup/SingleWindow.h"
#include "app/startup/SingleWindowMessage.h"

#include <QTimer>
#include <QWinEventNotifier>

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

// Waits for an overlapped operation begun on Pipe; false (and the operation cancelled) when it
// failed or did not end within AnswerMs.
bool Finish(HANDLE Pipe, OVERLAPPED& Operation, BOOL Begun, DWORD& Moved)
{
    if (!Begun && ::GetLastError() != ERROR_IO_PENDING)
        return false;
    if (::WaitForSingleObject(Operation.hEvent, AnswerMs) != WAIT_OBJECT_0)
        ::CancelIoEx(Pipe, &Operation);
    return ::GetOverlappedResult(Pipe, &Operation, &Moved, TRUE) != 0;
}

} // namespace

// One pipe instance, served on the window's thread: an overlapped operation at a time, its end
// signalled through the event the notifier watches.
struct TSingleWindow::TServer {
    THandle Pipe;
    THandle Event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED Operation{};
    QWinEventNotifier* Notifier = nullptr;
    QTimer* Patience = nullptr; // a client that says nothing, or never goes, is cut off
    // Closing: the answer is written, and the client's end of the pipe is awaited, for a pipe
    // disconnected before the client read would lose the answer.
    enum class TStep { Connecting, Reading, Answering, Closing } Step = TStep::Connecting;
    bool Pending = false;
    bool ConnectedAtOnce = false;
    char Chunk[4096];
    QByteArray Received;

    ~TServer()
    {
        if (Pending && !ConnectedAtOnce) {
            DWORD Moved = 0;
            ::CancelIoEx(Pipe.H, &Operation);
            ::GetOverlappedResult(Pipe.H, &Operation, &Moved, TRUE);
        }
        delete Notifier;
        delete Patience;
    }

    // Began: the result of the call that began the operation under way.
    bool Begin(TStep Next, BOOL Began)
    {
        Step = Next;
        Pending = Began || ::GetLastError() == ERROR_IO_PENDING;
        if (!Pending && Next == TStep::Connecting && ::GetLastError() == ERROR_PIPE_CONNECTED) {
            // Connected before it was waited for: no operation ends, and the event is ours to set.
            Pending = true;
            ConnectedAtOnce = true;
            ::SetEvent(Event.H);
        }
        return Pending;
    }

    OVERLAPPED* Fresh()
    {
        Operation = OVERLAPPED{};
        Operation.hEvent = Event.H;
        return &Operation;
    }

    // Waits for the next client; false when the pipe can take none.
    bool Connect()
    {
        Patience->stop();
        Received.clear();
        for (int Try = 0; Try < 2; ++Try) {
            ::DisconnectNamedPipe(Pipe.H);
            if (Begin(TStep::Connecting, ::ConnectNamedPipe(Pipe.H, Fresh())))
                return true;
        }
        return false;
    }

    void Read(TStep Next)
    {
        if (!Begin(Next, ::ReadFile(Pipe.H, Chunk, sizeof Chunk, nullptr, Fresh())))
            Connect();
    }

    // The operation under way ended; true with Files when a whole message came.
    bool Ended(QStringList& Files)
    {
        ::ResetEvent(Event.H);
        DWORD Moved = 0;
        const bool Done = ConnectedAtOnce || ::GetOverlappedResult(Pipe.H, &Operation, &Moved, FALSE) != 0;
        if (!Done && ::GetLastError() == ERROR_IO_INCOMPLETE)
            return false; // not ended after all: its end sets the event again
        ConnectedAtOnce = false;
        Pending = false;
        if (!Done) {
            Connect();
            return false;
        }
        switch (Step) {
        case TStep::Connecting:
            Patience->start();
            Read(TStep::Reading);
            return false;
        case TStep::Reading:
            Received.append(Chunk, qsizetype(Moved));
            if (Received.size() > MaxMessage) {
                Connect();
                return false;
            }
            if (!IsWhole(Received)) {
                Read(TStep::Reading);
                return false;
            }
            Files = single_window::Files(Received);
            if (!Begin(TStep::Answering, ::WriteFile(Pipe.H, Taken.constData(), DWORD(Taken.size()), nullptr, Fresh())))
                Connect();
            return true;
        case TStep::Answering:
            Read(TStep::Closing);
            return false;
        case TStep::Closing:
            Connect(); // whatever the client sent after the answer, or its end
            return false;
        }
        return false;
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

bool TSingleWindow::HandOver(const QString& Name, const QStringList& Files)
{
    if (Name.isEmpty())
        return false;
    const std::wstring Path = Name.toStdWString();
    const auto Open = [&Path] {
        return ::CreateFileW(Path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    };
    THandle Pipe(Open());
    // The window serves one start at a time.
    if (!Pipe.H && ::GetLastError() == ERROR_PIPE_BUSY && ::WaitNamedPipeW(Path.c_str(), AnswerMs))
        Pipe.Reset(Open());
    if (!Pipe.H)
        return false;
    // Another account could have taken the name first: files go only to a window of this user.
    ULONG ServerId = 0;
    if (!::GetNamedPipeServerProcessId(Pipe.H, &ServerId))
        return false;
    const THandle Server(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ServerId));
    if (!Server.H || ProcessUser(Server.H) != OwnUser())
        return false;
    // The window may come to the front though this start, not it, was the user's last action.
    ::AllowSetForegroundWindow(ServerId);
    const THandle Event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const QByteArray Text = Message(Files);
    OVERLAPPED Operation{};
    Operation.hEvent = Event.H;
    DWORD Moved = 0;
    if (!Finish(Pipe.H, Operation, ::WriteFile(Pipe.H, Text.constData(), DWORD(Text.size()), nullptr, &Operation),
                Moved)
        || Moved != DWORD(Text.size()))
        return false;
    QByteArray Answer;
    char Chunk[64];
    while (!Answer.endsWith('\n') && Answer.size() < Taken.size()) {
        Operation = OVERLAPPED{};
        Operation.hEvent = Event.H;
        if (!Finish(Pipe.H, Operation, ::ReadFile(Pipe.H, Chunk, sizeof Chunk, nullptr, &Operation), Moved) || !Moved)
            return false;
        Answer.append(Chunk, qsizetype(Moved));
    }
    return Answer == Taken;
}

bool TSingleWindow::Listen()
{
    const QString User = OwnUser();
    if (FName.isEmpty() || User.isEmpty())
        return false;
    // The user alone may open it, and the user owns it, whoever the token's default owner is.
    const std::wstring Rights = QStringLiteral("O:%1D:P(A;;GA;;;%1)").arg(User).toStdWString();
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(Rights.c_str(), SDDL_REVISION_1, &Descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES Attributes{sizeof Attributes, Descriptor, FALSE};
    auto Listener = std::make_unique<TServer>();
    Listener->Pipe.Reset(::CreateNamedPipeW(
        FName.toStdWString().c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096, 0, &Attributes));
    ::LocalFree(Descriptor);
    // Taken already: by a window of ours that did not answer, or by someone else.
    if (!Listener->Pipe.H || !Listener->Event.H)
        return false;
    TServer& Server = *Listener;
    Server.Notifier = new QWinEventNotifier(Server.Event.H);
    Server.Patience = new QTimer;
    Server.Patience->setSingleShot(true);
    Server.Patience->setInterval(AnswerMs);
    connect(Server.Patience, &QTimer::timeout, this, [&Server] {
        if (Server.Pending)
            ::CancelIoEx(Server.Pipe.H, &Server.Operation); // ends in the notifier as a failure
    });
    connect(Server.Notifier, &QWinEventNotifier::activated, this, [this, &Server] {
        QStringList Handed;
        if (Server.Ended(Handed))
            emit FilesArrived(Handed);
    });
    if (!Server.Connect())
        return false;
    FServer = std::move(Listener);
    return true;
}

} // namespace verandel

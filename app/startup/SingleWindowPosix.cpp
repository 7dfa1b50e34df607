#include "app/startup/SingleWindow.h"
#include "app/startup/SingleWindowMessage.h"
#include "app/startup/SingleWindowPeers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace verandel {

using namespace single_window;

namespace {

struct TFd {
    int Fd = -1;
    TFd() = default;
    explicit TFd(int Value) : Fd(Value) { }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() { Reset(); }
    void Reset(int Value = -1)
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = Value;
    }
    int Release() { return std::exchange(Fd, -1); }
};

bool Address(const QString& Name, sockaddr_un& Out)
{
    const QByteArray Path = QFile::encodeName(Name);
    Out = sockaddr_un{};
    Out.sun_family = AF_UNIX;
    if (Path.isEmpty() || Path.size() >= qsizetype(sizeof Out.sun_path))
        return false;
    std::memcpy(Out.sun_path, Path.constData(), size_t(Path.size()));
    return true;
}

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// Waits until Fd is ready for Events or the deadline passes.
bool WaitFor(int Fd, short Events, const QDeadlineTimer& Deadline)
{
    for (;;) {
        pollfd Poll{Fd, Events, 0};
        const int Left = int(qMax<qint64>(0, Deadline.remainingTime()));
        const int Ready = ::poll(&Poll, 1, Left);
        if (Ready > 0)
            return true;
        if (Ready == 0 || errno != EINTR)
            return false;
    }
}

enum class TConnect { Connected, Refused, Busy, Failed };

// Connects Fd to Name: Refused when nobody listens there (no socket, or one nobody serves),
// Busy when someone listens but did not take the connection before the deadline.
TConnect Connect(int Fd, const QString& Name, const QDeadlineTimer& Deadline)
{
    sockaddr_un To;
    if (!Address(Name, To))
        return TConnect::Failed;
    for (;;) {
        if (::connect(Fd, reinterpret_cast<const sockaddr*>(&To), sizeof To) == 0)
            return TConnect::Connected;
        switch (errno) {
        case EINTR:
            continue;
        case ECONNREFUSED:
        case ENOENT:
            return TConnect::Refused;
        case EAGAIN:
            // Its queue of connections is full: it listens, and may take this one shortly.
            if (Deadline.hasExpired())
                return TConnect::Busy;
            QThread::msleep(10);
            continue;
        case EINPROGRESS: {
            if (!WaitFor(Fd, POLLOUT, Deadline))
                return TConnect::Busy;
            int Error = 0;
            socklen_t Size = sizeof Error;
            ::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Error, &Size);
            if (Error == 0)
                return TConnect::Connected;
            return Error == ECONNREFUSED ? TConnect::Refused : TConnect::Failed;
        }
        default:
            return TConnect::Failed;
        }
    }
}

bool SendAll(int Fd, QByteArrayView Bytes, const QDeadlineTimer& Deadline)
{
    while (!Bytes.isEmpty()) {
        const ssize_t Sent = ::send(Fd, Bytes.data(), size_t(Bytes.size()), MSG_NOSIGNAL);
        if (Sent > 0) {
            Bytes = Bytes.sliced(Sent);
            continue;
        }
        if (Sent < 0 && errno == EINTR)
            continue;
        if (Sent < 0 && errno == EAGAIN && WaitFor(Fd, POLLOUT, Deadline))
            continue;
        return false;
    }
    return true;
}

// The first user of the name holds this lock while it takes the name over and begins to listen,
// so that two starts at one instant do not both see a name nobody serves.
class TNameLock {
public:
    explicit TNameLock(const QString& Name)
        : FFd(::open(QFile::encodeName(Name + QStringLiteral(".lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        const QDeadlineTimer Deadline(AnswerMs);
        while (FFd.Fd >= 0 && !FLocked) {
            FLocked = ::flock(FFd.Fd, LOCK_EX | LOCK_NB) == 0;
            if (!FLocked && (Deadline.hasExpired() || (errno != EWOULDBLOCK && errno != EINTR)))
                break;
            if (!FLocked)
                QThread::msleep(10);
        }
    }
    bool Locked() const { return FLocked; }

private:
    TFd FFd; // closing it ends the lock
    bool FLocked = false;
};

// A name as the later start sent it, which must be a whole path the window can represent.
std::optional<QString> Decoded(const QByteArray& Name)
{
    const QString Path = QFile::decodeName(Name);
    if (Name.contains('\0') || QFile::encodeName(Path) != Name || !QDir::isAbsolutePath(Path))
        return std::nullopt;
    return Path;
}

// A quarter of the descriptors the process may open; the rest are the window's own.
qsizetype MaxClients()
{
    rlimit Limit{};
    if (::getrlimit(RLIMIT_NOFILE, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY)
        return 256;
    return qBound(qsizetype(4), qsizetype(Limit.rlim_cur / 4), qsizetype(1024));
}

} // namespace

struct TSingleWindow::TServer {
    QString Name;
    ino_t Inode = 0; // of the socket this window made
    TFd Listener;
    std::unique_ptr<QSocketNotifier> Accepting;
    QTimer Sweep; // the clients' patience
    QTimer Backoff; // no descriptor left to accept with: try again shortly
    struct TClient {
        TFd Socket;
        std::unique_ptr<QSocketNotifier> Notifier;
    };
    std::map<TPeers::TId, TClient> Clients;
    TPeers Peers{MaxClients()};
    TSingleWindow* Window = nullptr;

    ~TServer()
    {
        // The name goes with the window, unless another window took it meanwhile.
        const TNameLock Lock(Name);
        struct stat St { };
        const QByteArray Path = QFile::encodeName(Name);
        if (Lock.Locked() && ::lstat(Path.constData(), &St) == 0 && St.st_ino == Inode)
            ::unlink(Path.constData());
    }

    void Accept()
    {
        // A few a turn, so that those accepted are read between.
        for (int Turn = 0; Turn < 64; ++Turn) {
            const int Fd = ::accept4(Listener.Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (Fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EAGAIN)
                    return;
                // Out of descriptors or memory: the client that has been sending longest gives way;
                // with none, the queue is tried again after a pause. The name stays served.
                if (const auto Oldest = Peers.Oldest()) {
                    End(*Oldest);
                    continue;
                }
                Accepting->setEnabled(false);
                Backoff.start();
                return;
            }
            const TPeers::TId Id = Peers.Add();
            TClient& Client = Clients[Id];
            Client.Socket.Reset(Fd);
            Client.Notifier = std::make_unique<QSocketNotifier>(Fd, QSocketNotifier::Read);
            QObject::connect(Client.Notifier.get(), &QSocketNotifier::activated, Window, [this, Id] { Read(Id); });
            if (!Sweep.isActive())
                Sweep.start();
            // A start has sent its message by now: read, it is no longer among those still sending.
            Read(Id);
            if (const auto Oldest = Peers.OverCount())
                End(*Oldest);
        }
    }

    // Reads what the client has sent, and acts on it.
    void Read(TPeers::TId Id)
    {
        char Chunk[65536];
        // Bounded a turn, so that one fast sender does not keep the others waiting.
        for (int Turn = 0; Turn < 4; ++Turn) {
            const auto Found = Clients.find(Id);
            if (Found == Clients.end())
                return;
            const ssize_t Got = ::recv(Found->second.Socket.Fd, Chunk, sizeof Chunk, 0);
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got < 0 && errno == EAGAIN)
                return;
            const TPeers::TAction Action = Peers.Received(Id, Got > 0 ? QByteArrayView(Chunk, Got) : QByteArrayView());
            Act(Id, Action);
            while (const auto Most = Peers.OverBound())
                End(*Most);
        }
    }

    void Act(TPeers::TId Id, const TPeers::TAction& Action)
    {
        Carry(Peers, Id, Action,
              {Decoded, [&] { return SendAll(Clients[Id].Socket.Fd, Ready, QDeadlineTimer(0)); }, [&] { End(Id); },
               [this](const QStringList& Files) { Window->Arrived(Files); }});
    }

    void End(TPeers::TId Id)
    {
        Peers.Remove(Id);
        const auto Found = Clients.find(Id);
        if (Found == Clients.end())
            return;
        // The notifier may be the one whose call is under way: it goes once that call is over.
        Found->second.Notifier->setEnabled(false);
        Found->second.Notifier.release()->deleteLater();
        Clients.erase(Found);
        if (Clients.empty())
            Sweep.stop();
    }

    void Patience()
    {
        for (const TPeers::TId Id : Peers.AllExpired()) {
            // What came while the window could not look (it was stopped, or busy) counts.
            Read(Id);
            if (Peers.Expired(Id))
                End(Id);
        }
    }
};

TSingleWindow::TSingleWindow(const QString& Name, QObject* Parent) : QObject(Parent), FName(Name) { }

TSingleWindow::~TSingleWindow() = default;

QString TSingleWindow::UserName()
{
    const QByteArray Folder = qgetenv("XDG_RUNTIME_DIR");
    struct stat St { };
    // Another user's or an open folder could hold a socket of theirs under the name.
    if (Folder.isEmpty() || ::stat(Folder.constData(), &St) != 0 || !S_ISDIR(St.st_mode) || St.st_uid != ::geteuid()
        || (St.st_mode & 0077) != 0)
        return QString();
    return QFile::decodeName(Folder) + QStringLiteral("/verandel-window-")
        + DisplayName(QGuiApplication::platformName(), qEnvironmentVariable("DISPLAY"),
                      qEnvironmentVariable("WAYLAND_DISPLAY"));
}

TSingleWindow::THandOver TSingleWindow::HandOver(const QString& Name, const QStringList& Files)
{
    if (Name.isEmpty())
        return THandOver::NoWindow;
    const QDeadlineTimer Deadline(AnswerMs);
    const TFd Socket(NewSocket());
    if (Socket.Fd < 0)
        return THandOver::NoWindow;
    switch (Connect(Socket.Fd, Name, Deadline)) {
    case TConnect::Connected:
        break;
    case TConnect::Refused:
    case TConnect::Failed:
        return THandOver::NoWindow;
    case TConnect::Busy:
        return THandOver::NoAnswer;
    }
    QList<QByteArray> Names;
    for (const QString& File : Files)
        Names << QFile::encodeName(File);
    if (!SendAll(Socket.Fd, Message(Names), Deadline))
        return THandOver::NoAnswer;
    QByteArray Answer;
    while (Answer.size() < Ready.size() && WaitFor(Socket.Fd, POLLIN, Deadline)) {
        char Chunk[16];
        const ssize_t Got = ::recv(Socket.Fd, Chunk, size_t(Ready.size() - Answer.size()), 0);
        if (Got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (Got <= 0)
            break;
        Answer.append(Chunk, Got);
    }
    // Past the wait this start opens its own window, so it must not confirm any more.
    if (Answer != Ready || Deadline.hasExpired() || !SendAll(Socket.Fd, Take, Deadline))
        return THandOver::NoAnswer;
    return THandOver::Taken;
}

TSingleWindow::TListen TSingleWindow::Listen()
{
    sockaddr_un At;
    if (FName.isEmpty() || !Address(FName, At))
        return TListen::Failed;
    const TNameLock Lock(FName);
    if (!Lock.Locked())
        return TListen::Failed;
    TFd Socket(NewSocket());
    if (Socket.Fd < 0)
        return TListen::Failed;
    const auto Bind = [&] { return ::bind(Socket.Fd, reinterpret_cast<const sockaddr*>(&At), sizeof At) == 0; };
    if (!Bind()) {
        if (errno != EADDRINUSE)
            return TListen::Failed;
        // Replaced only when nobody listens: a window that is stopped or busy keeps its name.
        const TFd Probe(NewSocket());
        switch (Connect(Probe.Fd, FName, QDeadlineTimer(0))) {
        case TConnect::Refused:
            break;
        case TConnect::Connected:
        case TConnect::Busy:
            return TListen::Held;
        case TConnect::Failed:
            return TListen::Failed;
        }
        if (::unlink(At.sun_path) != 0 && errno != ENOENT)
            return TListen::Failed;
        if (!Bind())
            return TListen::Failed;
    }
    if (::listen(Socket.Fd, SOMAXCONN) != 0)
        return TListen::Failed;
    struct stat Made { };
    if (::lstat(At.sun_path, &Made) != 0)
        return TListen::Failed;
    auto Server = std::make_unique<TServer>();
    Server->Window = this;
    Server->Name = FName;
    Server->Inode = Made.st_ino;
    Server->Listener.Reset(Socket.Release());
    TServer& S = *Server;
    S.Accepting = std::make_unique<QSocketNotifier>(S.Listener.Fd, QSocketNotifier::Read);
    connect(S.Accepting.get(), &QSocketNotifier::activated, this, [&S] { S.Accept(); });
    S.Sweep.setInterval(200);
    connect(&S.Sweep, &QTimer::timeout, this, [&S] { S.Patience(); });
    S.Backoff.setSingleShot(true);
    S.Backoff.setInterval(100);
    connect(&S.Backoff, &QTimer::timeout, this, [&S] { S.Accepting->setEnabled(true); });
    FServer = std::move(Server);
    return TListen::Listening;
}

} // namespace verandel

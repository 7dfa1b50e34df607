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
    const QByteArray path = QFile::encodeName(Name);
    Out = sockaddr_un{};
    Out.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof Out.sun_path))
        return false;
    std::memcpy(Out.sun_path, path.constData(), size_t(path.size()));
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
        pollfd waited{Fd, Events, 0};
        const int left = int(qMax<qint64>(0, Deadline.remainingTime()));
        const int ready = ::poll(&waited, 1, left);
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

enum class TConnect { Connected, Refused, Busy, Failed };

// Connects Fd to Name: Refused when nobody listens there (no socket, or one nobody serves),
// Busy when someone listens but did not take the connection before the deadline.
TConnect Connect(int Fd, const QString& Name, const QDeadlineTimer& Deadline)
{
    sockaddr_un to;
    if (!Address(Name, to))
        return TConnect::Failed;
    for (;;) {
        if (::connect(Fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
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
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &error, &size);
            if (error == 0)
                return TConnect::Connected;
            return error == ECONNREFUSED ? TConnect::Refused : TConnect::Failed;
        }
        default:
            return TConnect::Failed;
        }
    }
}

bool SendAll(int Fd, QByteArrayView Bytes, const QDeadlineTimer& Deadline)
{
    while (!Bytes.isEmpty()) {
        const ssize_t sent = ::send(Fd, Bytes.data(), size_t(Bytes.size()), MSG_NOSIGNAL);
        if (sent > 0) {
            Bytes = Bytes.sliced(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN && WaitFor(Fd, POLLOUT, Deadline))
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
        const QDeadlineTimer deadline(AnswerMs);
        while (FFd.Fd >= 0 && !FLocked) {
            FLocked = ::flock(FFd.Fd, LOCK_EX | LOCK_NB) == 0;
            if (!FLocked && (deadline.hasExpired() || (errno != EWOULDBLOCK && errno != EINTR)))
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
    const QString path = QFile::decodeName(Name);
    if (Name.contains('\0') || QFile::encodeName(path) != Name || !QDir::isAbsolutePath(path))
        return std::nullopt;
    return path;
}

// A quarter of the descriptors the process may open; the rest are the window's own.
qsizetype MaxClients()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 256;
    return qBound(qsizetype(4), qsizetype(limit.rlim_cur / 4), qsizetype(1024));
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
        const TNameLock lock(Name);
        struct stat st { };
        const QByteArray path = QFile::encodeName(Name);
        if (lock.Locked() && ::lstat(path.constData(), &st) == 0 && st.st_ino == Inode)
            ::unlink(path.constData());
    }

    void Accept()
    {
        // A few a turn, so that those accepted are read between.
        for (int turn = 0; turn < 64; ++turn) {
            const int fd = ::accept4(Listener.Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EAGAIN)
                    return;
                // Out of descriptors or memory: the client that has been sending longest gives way;
                // with none, the queue is tried again after a pause. The name stays served.
                if (const auto oldest = Peers.Oldest()) {
                    End(*oldest);
                    continue;
                }
                Accepting->setEnabled(false);
                Backoff.start();
                return;
            }
            const TPeers::TId id = Peers.Add();
            TClient& client = Clients[id];
            client.Socket.Reset(fd);
            client.Notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(client.Notifier.get(), &QSocketNotifier::activated, Window, [this, id] { Read(id); });
            if (!Sweep.isActive())
                Sweep.start();
            // A start has sent its message by now: read, it is no longer among those still sending.
            Read(id);
            if (const auto oldest = Peers.OverCount())
                End(*oldest);
        }
    }

    // Reads what the client has sent, and acts on it.
    void Read(TPeers::TId Id)
    {
        char chunk[65536];
        // Bounded a turn, so that one fast sender does not keep the others waiting.
        for (int turn = 0; turn < 4; ++turn) {
            const auto found = Clients.find(Id);
            if (found == Clients.end())
                return;
            const ssize_t got = ::recv(found->second.Socket.Fd, chunk, sizeof chunk, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EAGAIN)
                return;
            const TPeers::TAction action = Peers.Received(Id, got > 0 ? QByteArrayView(chunk, got) : QByteArrayView());
            Act(Id, action);
            while (const auto most = Peers.OverBound())
                End(*most);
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
        const auto found = Clients.find(Id);
        if (found == Clients.end())
            return;
        // The notifier may be the one whose call is under way: it goes once that call is over.
        found->second.Notifier->setEnabled(false);
        found->second.Notifier.release()->deleteLater();
        Clients.erase(found);
        if (Clients.empty())
            Sweep.stop();
    }

    void Patience()
    {
        for (const TPeers::TId id : Peers.AllExpired()) {
            // What came while the window could not look (it was stopped, or busy) counts.
            Read(id);
            if (Peers.Expired(id))
                End(id);
        }
    }
};

TSingleWindow::TSingleWindow(const QString& Name, QObject* Parent) : QObject(Parent), FName(Name) { }

TSingleWindow::~TSingleWindow() = default;

QString TSingleWindow::UserName()
{
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    struct stat st { };
    // Another user's or an open folder could hold a socket of theirs under the name.
    if (folder.isEmpty() || ::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 0077) != 0)
        return QString();
    return QFile::decodeName(folder) + QStringLiteral("/verandel-window-")
        + DisplayName(QGuiApplication::platformName(), qEnvironmentVariable("DISPLAY"),
                      qEnvironmentVariable("WAYLAND_DISPLAY"));
}

TSingleWindow::THandOver TSingleWindow::HandOver(const QString& Name, const QStringList& Files)
{
    if (Name.isEmpty())
        return THandOver::NoWindow;
    const QDeadlineTimer deadline(AnswerMs);
    const TFd socket(NewSocket());
    if (socket.Fd < 0)
        return THandOver::NoWindow;
    switch (Connect(socket.Fd, Name, deadline)) {
    case TConnect::Connected:
        break;
    case TConnect::Refused:
    case TConnect::Failed:
        return THandOver::NoWindow;
    case TConnect::Busy:
        return THandOver::NoAnswer;
    }
    QList<QByteArray> names;
    for (const QString& file : Files)
        names << QFile::encodeName(file);
    if (!SendAll(socket.Fd, Message(names), deadline))
        return THandOver::NoAnswer;
    QByteArray answer;
    while (answer.size() < Ready.size() && WaitFor(socket.Fd, POLLIN, deadline)) {
        char chunk[16];
        const ssize_t got = ::recv(socket.Fd, chunk, size_t(Ready.size() - answer.size()), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        answer.append(chunk, got);
    }
    // Past the wait this start opens its own window, so it must not confirm any more.
    if (answer != Ready || deadline.hasExpired() || !SendAll(socket.Fd, Take, deadline))
        return THandOver::NoAnswer;
    return THandOver::Taken;
}

TSingleWindow::TListen TSingleWindow::Listen()
{
    sockaddr_un address;
    if (FName.isEmpty() || !Address(FName, address))
        return TListen::Failed;
    const TNameLock lock(FName);
    if (!lock.Locked())
        return TListen::Failed;
    TFd socket(NewSocket());
    if (socket.Fd < 0)
        return TListen::Failed;
    const auto bind = [&] {
        return ::bind(socket.Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    };
    if (!bind()) {
        if (errno != EADDRINUSE)
            return TListen::Failed;
        // Replaced only when nobody listens: a window that is stopped or busy keeps its name.
        const TFd probe(NewSocket());
        switch (Connect(probe.Fd, FName, QDeadlineTimer(0))) {
        case TConnect::Refused:
            break;
        case TConnect::Connected:
        case TConnect::Busy:
            return TListen::Held;
        case TConnect::Failed:
            return TListen::Failed;
        }
        if (::unlink(address.sun_path) != 0 && errno != ENOENT)
            return TListen::Failed;
        if (!bind())
            return TListen::Failed;
    }
    if (::listen(socket.Fd, SOMAXCONN) != 0)
        return TListen::Failed;
    struct stat made { };
    if (::lstat(address.sun_path, &made) != 0)
        return TListen::Failed;
    auto server = std::make_unique<TServer>();
    server->Window = this;
    server->Name = FName;
    server->Inode = made.st_ino;
    server->Listener.Reset(socket.Release());
    TServer& served = *server;
    served.Accepting = std::make_unique<QSocketNotifier>(served.Listener.Fd, QSocketNotifier::Read);
    connect(served.Accepting.get(), &QSocketNotifier::activated, this, [&served] { served.Accept(); });
    served.Sweep.setInterval(200);
    connect(&served.Sweep, &QTimer::timeout, this, [&served] { served.Patience(); });
    served.Backoff.setSingleShot(true);
    served.Backoff.setInterval(100);
    connect(&served.Backoff, &QTimer::timeout, this, [&served] { served.Accepting->setEnabled(true); });
    FServer = std::move(server);
    return TListen::Listening;
}

} // namespace verandel

// One window a user and display, with the real program as the window and as the later start:
// files reach the window that listens, whole; a window that does not answer keeps its name and
// the start opens its own; what a client does (vanish, stall, flood) never ends the window or
// its name; the window's boxes and lists come one at a time; two windows on one settings file
// keep each other's history.
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstring>
#include <memory>
#include <vector>

#include "app/startup/SingleWindow.h"
#include "app/startup/SingleWindowMessage.h"
#include "tests/support/CommandRun.h"
#include "tests/support/Desktop.h"

#ifdef Q_OS_WIN
#include <psapi.h>
#else
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace verandel;
using namespace verandel::test;

namespace {

// Generous bounds for a busy machine.
constexpr int Long = 60000;

// A client of the window's name made by hand: it connects and sends what it is given, and
// never finishes; or (Listen) it holds the name and never answers.
class TRawPeer {
public:
    TRawPeer() = default;
    TRawPeer(const TRawPeer&) = delete;
    TRawPeer& operator=(const TRawPeer&) = delete;
    ~TRawPeer() { Close(); }

#ifdef Q_OS_WIN
    bool Connect(const QString& Name)
    {
        const auto* path = reinterpret_cast<const wchar_t*>(Name.utf16());
        // The window makes the next instance of its pipe as it takes each client.
        for (int attempt = 0; attempt < 100; ++attempt) {
            FPipe = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                  nullptr);
            if (FPipe != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_PIPE_BUSY)
                break;
            ::WaitNamedPipeW(path, 1000);
        }
        return FPipe != INVALID_HANDLE_VALUE;
    }
    bool Listen(const QString& Name)
    {
        FPipe = ::CreateNamedPipeW(reinterpret_cast<const wchar_t*>(Name.utf16()),
                                   PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
        if (FPipe == INVALID_HANDLE_VALUE)
            return false;
        FWrite.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ::ConnectNamedPipe(FPipe, &FWrite);
        FPending = true;
        return true;
    }
    // Sends Bytes once the last send has gone; false while it has not.
    bool Send(const QByteArray& Bytes)
    {
        if (FPending && !HasOverlappedIoCompleted(&FWrite))
            return false;
        FBuffer = Bytes;
        const HANDLE event = FWrite.hEvent ? FWrite.hEvent : ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        FWrite = OVERLAPPED{};
        FWrite.hEvent = event;
        FPending = ::WriteFile(FPipe, FBuffer.constData(), DWORD(FBuffer.size()), nullptr, &FWrite)
            || ::GetLastError() == ERROR_IO_PENDING;
        return FPending;
    }
    // What the window sends within Ms, up to Size bytes.
    QByteArray Receive(qsizetype Size, int Ms)
    {
        QByteArray got(Size, '\0');
        OVERLAPPED read{};
        read.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD moved = 0;
        if (!::ReadFile(FPipe, got.data(), DWORD(Size), nullptr, &read) && ::GetLastError() == ERROR_IO_PENDING
            && ::WaitForSingleObject(read.hEvent, DWORD(Ms)) != WAIT_OBJECT_0)
            ::CancelIoEx(FPipe, &read);
        if (!::GetOverlappedResult(FPipe, &read, &moved, TRUE))
            moved = 0;
        ::CloseHandle(read.hEvent);
        return got.left(qsizetype(moved));
    }
    void Close()
    {
        if (FPipe == INVALID_HANDLE_VALUE)
            return;
        if (FPending) {
            DWORD moved = 0;
            ::CancelIoEx(FPipe, &FWrite);
            ::GetOverlappedResult(FPipe, &FWrite, &moved, TRUE);
        }
        ::CloseHandle(FPipe);
        if (FWrite.hEvent)
            ::CloseHandle(FWrite.hEvent);
        FPipe = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE FPipe = INVALID_HANDLE_VALUE;
    OVERLAPPED FWrite{};
    bool FPending = false;
    QByteArray FBuffer;
#else
    bool Connect(const QString& Name)
    {
        return open(Name) && ::connect(FFd, address(), sizeof FAddress) == 0;
    }
    bool Listen(const QString& Name)
    {
        return open(Name) && ::bind(FFd, address(), sizeof FAddress) == 0 && ::listen(FFd, 16) == 0;
    }
    // Sends what the socket takes of Bytes now; false when it took nothing.
    bool Send(const QByteArray& Bytes)
    {
        return ::send(FFd, Bytes.constData(), size_t(Bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL) > 0;
    }
    // What the window sends within Ms, up to Size bytes.
    QByteArray Receive(qsizetype Size, int Ms)
    {
        QByteArray got(Size, '\0');
        pollfd waited{FFd, POLLIN, 0};
        if (::poll(&waited, 1, Ms) != 1)
            return {};
        const ssize_t read = ::recv(FFd, got.data(), size_t(Size), 0);
        return got.left(read > 0 ? read : 0);
    }
    void Close()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }

private:
    bool open(const QString& Name)
    {
        FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const QByteArray path = QFile::encodeName(Name);
        FAddress.sun_family = AF_UNIX;
        std::memcpy(FAddress.sun_path, path.constData(), size_t(qMin<qsizetype>(path.size(), 107)));
        return FFd >= 0;
    }
    const sockaddr* address() const
    {
        return reinterpret_cast<const sockaddr*>(&FAddress);
    }

    int FFd = -1;
    sockaddr_un FAddress{};
#endif
};

// A name as a later start sends it.
QByteArray NativeBytes(const QString& File)
{
#ifdef Q_OS_WIN
    return QByteArray(reinterpret_cast<const char*>(File.utf16()), File.size() * 2);
#else
    return QFile::encodeName(File);
#endif
}

// The most memory the process has held (its peak resident set), in bytes.
qint64 PeakMemory(qint64 Pid)
{
#ifdef Q_OS_WIN
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(Pid));
    PROCESS_MEMORY_COUNTERS counters{};
    const bool read = process && ::K32GetProcessMemoryInfo(process, &counters, sizeof counters);
    if (process)
        ::CloseHandle(process);
    return read ? qint64(counters.PeakWorkingSetSize) : -1;
#else
    QFile status(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
#endif
}

} // namespace

class TestSingleWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString runtime;
    QString home;
    TDesktop desktop;
    std::vector<std::unique_ptr<QProcess>> started;

    QString movie(const QString& Name)
    {
        const QString path = dir.filePath(Name);
        if (!QFileInfo::exists(path)) {
            QDir().mkpath(QFileInfo(path).path());
            QFile::copy(QStringLiteral(VERANDEL_FIXTURES "/movies/video-qcelp.amc"), path);
        }
        return QDir::toNativeSeparators(path);
    }

    QProcessEnvironment environment(const QString& Folder, const QString& Display = QString())
    {
        QProcessEnvironment env = desktop.Environment(QProcessEnvironment::systemEnvironment());
        if (!Display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), Display);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Folder);
        env.insert(QStringLiteral("HOME"), home);
        return env;
    }

    // A start whose window, if it opens one, nobody looks at: on Unix it needs no display; the
    // Windows programs carry only the windows platform (on Wine's display).
    QProcessEnvironment windowlessEnvironment(const QString& Folder)
    {
        QProcessEnvironment env = environment(Folder);
#ifndef Q_OS_WIN
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#endif
        return env;
    }

    // The program's start as a file manager makes it, in this user's runtime folder.
    QProcess& start(const QStringList& Files, const QString& Folder = QString(), const QString& Display = QString())
    {
        started.push_back(std::make_unique<QProcess>());
        QProcess& program = *started.back();
        program.setProcessEnvironment(environment(Folder.isEmpty() ? runtime : Folder, Display));
        program.start(ProgramPath(), Files);
        [&] { QVERIFY(program.waitForStarted()); }();
        return program;
    }

    // A later start's end: its status, once it ended.
    static int ended(QProcess& Program, int Ms = Long)
    {
        if ((Program.state() != QProcess::NotRunning && !Program.waitForFinished(Ms))
            || Program.exitStatus() != QProcess::NormalExit)
            return -1;
        return Program.exitCode();
    }

    // The name the program listens under on the test's display.
    QString windowName(const QString& Display = QString()) const
    {
#ifdef Q_OS_WIN
        Q_UNUSED(Display);
        return TSingleWindow::UserName();
#else
        return runtime + QStringLiteral("/verandel-window-")
            + TSingleWindow::DisplayName(QStringLiteral("xcb"), Display.isEmpty() ? desktop.Display() : Display,
                                         QString());
#endif
    }

    // Whether a window listens under the name and takes an empty hand-over.
    static bool answers(const QString& Name)
    {
        return TSingleWindow::HandOver(Name, {}) == TSingleWindow::THandOver::Taken;
    }

    // The program started as the window; it answers under its name and shows its main window.
    QProcess& startTheWindow(const QStringList& Files = {})
    {
        QProcess& window = start(Files);
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(answers(windowName()), Long);
            QTRY_VERIFY_WITH_TIMEOUT(!desktop.Windows(window.processId(), QStringLiteral("Verandel")).isEmpty(), Long);
        }();
        return window;
    }

    // Closes the main window with its close box; it saves and ends.
    void closeTheWindow(QProcess& Window)
    {
        const QList<quintptr> main = desktop.Windows(Window.processId(), QStringLiteral("Verandel"));
        QVERIFY(!main.isEmpty());
        QVERIFY(desktop.Close(main.first()));
        QCOMPARE(ended(Window), 0);
    }

    // The settings file the windows share.
    QString settingsFile() const
    {
#ifdef Q_OS_WIN
        return QFileInfo(ProgramPath()).dir().filePath(QStringLiteral("verandel.ini"));
#else
        return home + QStringLiteral("/.config/Verandel/verandel.ini");
#endif
    }

    // The entries of the title history in the settings file, in order.
    QStringList titles() const
    {
        QFile file(settingsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no settings file>")};
        QStringList titles;
        bool in = false;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString text = QString::fromLocal8Bit(line).trimmed();
            if (text.startsWith(QLatin1Char('[')))
                in = text == QLatin1String("[dltitle_history]");
            else if (in && text.startsWith(QLatin1String("Items")))
                titles << text.section(QLatin1Char('='), 1);
        }
        return titles;
    }

    // The settings files a window start could have written: under the home folder, and on
    // Windows beside the program.
    QStringList settingsWritten()
    {
        QStringList written;
        QDirIterator settings(home, {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
        while (settings.hasNext()) {
            const QFileInfo info(settings.next());
            written << info.filePath() + QLatin1Char(' ') + info.lastModified().toString(Qt::ISODateWithMs);
        }
#ifdef Q_OS_WIN
        const QFileInfo beside(settingsFile());
        if (beside.exists())
            written << beside.filePath() + QLatin1Char(' ') + beside.lastModified().toString(Qt::ISODateWithMs);
#endif
        return written;
    }

    // Starts the program without files as the window and kills it, as a crash or a kill ends a
    // window.
    void startTheWindowAndKill()
    {
        QProcess& window = startTheWindow();
        if (QTest::currentTestFailed())
            return;
        window.kill();
        QVERIFY(window.waitForFinished());
    }

    // Waits until the window shows a box or list titled Title, and closes it with its close box.
    void closeWhenShown(QProcess& Window, const QString& Title)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.Windows(Window.processId(), Title).isEmpty(), Long);
        const quintptr shown = desktop.Windows(Window.processId(), Title).first();
        QVERIFY(desktop.Close(shown));
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.Windows(Window.processId(), Title).contains(shown), Long);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        runtime = dir.filePath(QStringLiteral("runtime"));
        home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(home));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
#ifdef Q_OS_WIN
        QVERIFY(TSingleWindow::UserName().startsWith(QStringLiteral("\\\\.\\pipe\\verandel-window-")));
        QFile::remove(settingsFile());
#else
        QCOMPARE(TSingleWindow::UserName(), runtime + QStringLiteral("/verandel-window-offscreen"));
        QVERIFY(desktop.Start(home));
#endif
    }

    void cleanup()
    {
        for (const auto& program : started)
            if (program->state() != QProcess::NotRunning) {
#ifndef Q_OS_WIN
                ::kill(pid_t(program->processId()), SIGCONT);
#endif
                program->kill();
                program->waitForFinished();
            }
        started.clear();
        QFile::remove(settingsFile());
    }

    void cleanupTestCase()
    {
#ifdef Q_OS_WIN
        QFile::remove(settingsFile());
#endif
    }

    // One spelling for one display: its screens are one desktop; the platform counts.
    void displayNames_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("x11");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("same");
        QTest::newRow("screen 0 of :0") << "xcb"
                                        << ":0.0"
                                        << ""
                                        << "xcb-%3A0";
        QTest::newRow("unix:0 is :0") << "xcb"
                                      << "unix:0.1"
                                      << ""
                                      << "xcb-%3A0";
        QTest::newRow("another host") << "xcb"
                                      << "localhost:10.0"
                                      << ""
                                      << "xcb-localhost%3A10";
        QTest::newRow("wayland by default") << "wayland"
                                            << ":0"
                                            << ""
                                            << "wayland-wayland-0";
        QTest::newRow("wayland's socket path") << "wayland"
                                               << ""
                                               << "/run/user/1/wayland-1"
                                               << "wayland-%2Frun%2Fuser%2F1%2Fwayland-1";
        QTest::newRow("no display") << "offscreen"
                                    << ":0"
                                    << "wayland-0"
                                    << "offscreen";
    }
    void displayNames()
    {
        QFETCH(QString, platform);
        QFETCH(QString, x11);
        QFETCH(QString, wayland);
        QFETCH(QString, same);
        QCOMPARE(TSingleWindow::DisplayName(platform, x11, wayland), same);
        QVERIFY(TSingleWindow::DisplayName(QStringLiteral("xcb"), QStringLiteral(":1"), QString())
                != TSingleWindow::DisplayName(QStringLiteral("xcb"), QStringLiteral(":0"), QString()));
    }

    // A later start hands its files, or only itself, to the window and ends with 0; names come
    // byte for byte, line breaks and tabs too.
    void laterStartHandsOver_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("two movies") << QStringList{dir.filePath("a.amc"), dir.filePath("sub dir/b.amc")};
        QTest::newRow("no files") << QStringList{};
        QTest::newRow("Japanese, beyond the BMP") << QStringList{dir.filePath(QStringLiteral("動画\U0001F3AC.amc"))};
        QTest::newRow("DEL and C1 controls") << QStringList{dir.filePath(QStringLiteral("\x7f\u0085\u009b.amc"))};
        // Windows file names hold no C0 control characters.
#ifndef Q_OS_WIN
        QTest::newRow("a line break and a tab")
            << QStringList{dir.filePath("line\nbreak.amc"), dir.filePath("tab\there.amc")};
        QTest::newRow("a line break in a folder") << QStringList{dir.filePath("x\n") + dir.filePath("clip.amc")};
        QTest::newRow("control characters") << QStringList{dir.filePath(QStringLiteral("\x01\x1b\r\x7f.amc"))};
#endif
    }
    void laterStartHandsOver()
    {
        QFETCH(QStringList, files);
        const QStringList settingsBefore = settingsWritten();
        TSingleWindow window(TSingleWindow::UserName());
        QCOMPARE(window.Listen(), TSingleWindow::TListen::Listening);
        QSignalSpy arrived(&window, &TSingleWindow::FilesArrived);
        QProcess later;
        later.setProcessEnvironment(windowlessEnvironment(runtime));
        later.start(ProgramPath(), files);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, Long);
        QStringList handed = arrived.at(0).at(0).toStringList();
        for (QString& file : handed)
            file = QDir::fromNativeSeparators(file); // as Windows passed them to the program
        QCOMPARE(handed, files);
        QCOMPARE(ended(later), 0);
        // It ended before any window or settings of its own: only the first window writes them.
        QCOMPARE(settingsWritten(), settingsBefore);
    }

    // A window that was killed does not keep the next start from being the window.
    void killedWindowDoesNotBlock()
    {
        startTheWindowAndKill();
        if (QTest::currentTestFailed())
            return;
        startTheWindowAndKill();
    }

    // A movie that cannot be measured (missing, or a folder) shows its box when it is handed
    // over; after the box the window lives on, takes the next, and writes its settings at close.
    void unmeasurableMovieHandedOver()
    {
        QProcess& window = startTheWindow();
        const QString folder = dir.filePath(QStringLiteral("folder.amc"));
        QVERIFY(QDir().mkpath(folder));
        for (const QString& movie : {dir.filePath(QStringLiteral("missing.amc")), folder}) {
            QCOMPARE(ended(start({QDir::toNativeSeparators(movie)})), 0);
            closeWhenShown(window, QStringLiteral("エラー"));
            QTest::qWait(500);
            QCOMPARE(window.state(), QProcess::Running);
        }
        QCOMPARE(ended(start({movie(QStringLiteral("measured.amc"))})), 0);
        closeTheWindow(window);
        QCOMPARE(titles(), (QStringList{"measured", "folder", "missing"}));
    }

    // A window that listens but does not answer keeps its name: a start waits its time, then
    // opens a window of its own that takes its movie, and confirms to nobody later.
    void silentWindowKeepsItsName()
    {
        TRawPeer silent;
        QFile::remove(windowName()); // what a killed window left
        QVERIFY(silent.Listen(windowName()));
#ifndef Q_OS_WIN
        struct stat before { };
        QCOMPARE(::stat(QFile::encodeName(windowName()).constData(), &before), 0);
#endif
        QElapsedTimer waited;
        waited.start();
        QProcess& later = start({movie(QStringLiteral("own.amc"))});
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.Windows(later.processId(), QStringLiteral("Verandel")).isEmpty(), Long);
        QVERIFY(waited.elapsed() >= single_window::AnswerMs);
#ifndef Q_OS_WIN
        struct stat after { };
        QCOMPARE(::stat(QFile::encodeName(windowName()).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
#endif
        closeTheWindow(later);
        QCOMPARE(titles(), QStringList{"own"});
    }

    // Two windows on one settings file (the name held by a window that does not answer): the one
    // closed last keeps what the other added, after its own entries.
    void twoWindowsShareTheSettingsFile()
    {
        TRawPeer silent;
        QFile::remove(windowName()); // what a killed window left
        QVERIFY(silent.Listen(windowName()));
        QProcess& first = start({movie(QStringLiteral("first.amc"))});
        QProcess& second = start({movie(QStringLiteral("second.amc"))});
        for (QProcess* window : {&first, &second})
            QTRY_VERIFY_WITH_TIMEOUT(!desktop.Windows(window->processId(), QStringLiteral("Verandel")).isEmpty(), Long);
        closeTheWindow(first);
        QCOMPARE(titles(), QStringList{"first"});
        closeTheWindow(second);
        QCOMPARE(titles(), (QStringList{"second", "first"}));
    }

    // Two hand-overs of several movies confirmed at one instant (their confirmations read in one
    // turn of the window's loop): one list at a time, never one inside the other.
    void twoListsAtOnce()
    {
        QProcess& window = startTheWindow();
        QList<QByteArray> one, two;
        for (const char* name : {"one/a.amc", "one/b.amc", "one/c.amc"})
            one << NativeBytes(movie(QString::fromLatin1(name)));
        for (const char* name : {"two/a.amc", "two/b.amc"})
            two << NativeBytes(movie(QString::fromLatin1(name)));
        TRawPeer first, second;
        QVERIFY(first.Connect(windowName()));
        QVERIFY(second.Connect(windowName()));
        QVERIFY(first.Send(single_window::Message(one)));
        QVERIFY(second.Send(single_window::Message(two)));
        QCOMPARE(first.Receive(single_window::Ready.size(), Long), single_window::Ready.toByteArray());
        QCOMPARE(second.Receive(single_window::Ready.size(), Long), single_window::Ready.toByteArray());
        QVERIFY(first.Send(single_window::Take.toByteArray()));
        QVERIFY(second.Send(single_window::Take.toByteArray()));
        const QString title = QStringLiteral("複数のムービー");
        for (int list = 0; list < 2; ++list) {
            QTRY_VERIFY_WITH_TIMEOUT(!desktop.Windows(window.processId(), title).isEmpty(), Long);
            // Time for a second list to come up, were one to come inside it.
            for (int i = 0; i < 10; ++i) {
                QTest::qWait(200);
                QCOMPARE(desktop.Windows(window.processId(), title).size(), 1);
            }
            closeWhenShown(window, title);
        }
        QTest::qWait(1000);
        QVERIFY(desktop.Windows(window.processId(), title).isEmpty());
        closeTheWindow(window);
    }

    // Clients that connect and send most of a huge message without ever finishing it: the window
    // holds a bounded part of it, cuts them off, and serves a later start within its wait.
    void idleClientsAreBounded()
    {
        QProcess& window = startTheWindow();
        // The window's own once it has settled (under Wine most of 200 MB, still growing for a
        // while after it shows).
        qint64 before = PeakMemory(window.processId());
        for (const QDeadlineTimer settle(Long); !settle.hasExpired();) {
            QTest::qWait(1000);
            const qint64 now = PeakMemory(window.processId());
            if (now == before)
                break;
            before = now;
        }
        QVERIFY(before > 0);
        const QString name = windowName();
        std::vector<std::unique_ptr<TRawPeer>> clients;
        // A message that announces more than it ever sends.
        QByteArray head = single_window::Message({QByteArray(900000, 'x')}).left(12);
        const QByteArray chunk(64 * 1024, 'x');
        for (int i = 0; i < 300; ++i) {
            auto client = std::make_unique<TRawPeer>();
            QVERIFY2(client->Connect(name), qPrintable(QString::number(i)));
            client->Send(head);
            clients.push_back(std::move(client));
        }
        QProcess& later = start({movie(QStringLiteral("served.amc"))});
        // Up to about 800 KB each, as fast as the window takes it, until past their patience.
        std::vector<int> sent(clients.size(), 0);
        for (const QDeadlineTimer flood(single_window::MessageMs + 1000); !flood.hasExpired();) {
            bool any = false;
            for (size_t i = 0; i < clients.size(); ++i)
                if (sent[i] < 13 && clients[i]->Send(chunk)) {
                    ++sent[i];
                    any = true;
                }
            if (!any)
                QThread::msleep(1);
        }
        QCOMPARE(ended(later, single_window::AnswerMs + Long), 0);
        // Holding what they send would take about 240 MB more; the bounded window takes a few tens.
        const qint64 grown = PeakMemory(window.processId()) - before;
        QVERIFY2(grown < 100 * 1024 * 1024, qPrintable(QString::number(grown)));
        clients.clear();
        QVERIFY(answers(name));
        closeTheWindow(window);
        QCOMPARE(titles(), QStringList{"served"});
    }

    // Unix only: a window's descriptors (prlimit); a stopped window (SIGSTOP: on Windows a
    // window that does not answer is silentWindowKeepsItsName); displays (Windows has one desktop
    // a session, named in the pipe's name); names with line breaks or bytes that are no text
    // (Windows names are UTF-16 text without C0 controls); the socket a killed window
    // leaves (a pipe ends with its process) and the runtime folder (the pipe has rights of its own).
#ifndef Q_OS_WIN

    // A window allowed few file descriptors holds a part of its clients: the longest waiting
    // gives way, and a later start is served.
    void fewDescriptors()
    {
        started.push_back(std::make_unique<QProcess>());
        QProcess& window = *started.back();
        window.setProcessEnvironment(environment(runtime));
        window.start(QStringLiteral("prlimit"),
                     {QStringLiteral("--nofile=64:64"), QStringLiteral("--"), ProgramPath()});
        QTRY_VERIFY_WITH_TIMEOUT(answers(windowName()), Long);
        std::vector<std::unique_ptr<TRawPeer>> clients;
        for (int i = 0; i < 200; ++i) {
            clients.push_back(std::make_unique<TRawPeer>());
            QVERIFY(clients.back()->Connect(windowName()));
        }
        QElapsedTimer served;
        served.start();
        QCOMPARE(ended(start({movie(QStringLiteral("no descriptors.amc"))})), 0);
        QVERIFY(served.elapsed() < single_window::AnswerMs + 2000);
        QCOMPARE(window.state(), QProcess::Running);
        clients.clear();
        QVERIFY(answers(windowName()));
        closeTheWindow(window);
        QCOMPARE(titles(), QStringList{"no descriptors"});
    }

    // A window stopped (Ctrl+Z) for longer than a start waits keeps its name: the start opens its
    // own window with its movie, the stopped one never takes it, and once resumed it serves the
    // next start at once. Both windows keep each other's history in the file they share.
    void stoppedWindowKeepsItsName()
    {
        QProcess& window = startTheWindow();
        struct stat before { };
        QCOMPARE(::stat(QFile::encodeName(windowName()).constData(), &before), 0);
        QCOMPARE(::kill(pid_t(window.processId()), SIGSTOP), 0);
        QProcess& later = start({movie(QStringLiteral("while stopped.amc"))});
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.Windows(later.processId(), QStringLiteral("Verandel")).isEmpty(), Long);
        QTest::qWait(1000);
        QCOMPARE(::kill(pid_t(window.processId()), SIGCONT), 0);
        struct stat after { };
        QCOMPARE(::stat(QFile::encodeName(windowName()).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QElapsedTimer served;
        served.start();
        QCOMPARE(ended(start({movie(QStringLiteral("after resume.amc"))})), 0);
        QVERIFY2(served.elapsed() < single_window::AnswerMs, qPrintable(QString::number(served.elapsed())));
        closeTheWindow(window);
        QCOMPARE(titles(), QStringList{"after resume"});
        closeTheWindow(later);
        QCOMPARE(titles(), (QStringList{"while stopped", "after resume"}));
    }

    // A start on another display opens its window there at once, though a window is open on the
    // first display in the same runtime folder.
    void anotherDisplayOpensItsOwn()
    {
        QProcess& window = startTheWindow();
        TDesktop second;
        QVERIFY(second.Start(dir.filePath(QStringLiteral("home2"))));
        QElapsedTimer shown;
        shown.start();
        QProcess& there = start({movie(QStringLiteral("there.amc"))}, runtime, second.Display());
        QTRY_VERIFY_WITH_TIMEOUT(!second.Windows(there.processId(), QStringLiteral("Verandel")).isEmpty(), Long);
        QVERIFY2(shown.elapsed() < single_window::AnswerMs, qPrintable(QString::number(shown.elapsed())));
        QVERIFY(answers(windowName(second.Display())));
        QVERIFY(second.Close(second.Windows(there.processId(), QStringLiteral("Verandel")).first()));
        QCOMPARE(ended(there), 0);
        closeTheWindow(window);
        second.Stop();
    }

    // The real window takes names with a line break and a tab whole: the movie is measured
    // (no box), and its title is proposed (without the tab, as titles drop control characters).
    void realWindowTakesWholeNames()
    {
        QProcess& window = startTheWindow();
        QCOMPARE(ended(start({movie(QStringLiteral("in\nfolder/clip.amc"))})), 0);
        QCOMPARE(ended(start({movie(QStringLiteral("tab\there.amc"))})), 0);
        QTest::qWait(1000);
        QVERIFY(desktop.Windows(window.processId(), QStringLiteral("エラー")).isEmpty());
        closeTheWindow(window);
        QCOMPARE(titles(), (QStringList{"tabhere", "clip"}));
    }

    // A name whose bytes are no text in the file names' encoding is refused by the start, named
    // in its message (its control characters escaped as in every message); the window gets nothing.
    void unnamableNameIsRefused()
    {
        TSingleWindow window(TSingleWindow::UserName());
        QCOMPARE(window.Listen(), TSingleWindow::TListen::Listening);
        QSignalSpy arrived(&window, &TSingleWindow::FilesArrived);
        QProcess later;
        later.setProcessEnvironment(windowlessEnvironment(runtime));
        // QProcess passes text: the bytes go in through the shell's printf.
        later.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$1/bad$(printf '\\011\\377\\376').amc\""),
                     ProgramPath(), dir.path()});
        QCOMPARE(ended(later), 1);
        const QString err = QString::fromUtf8(later.readAllStandardError());
        QVERIFY2(err.contains(dir.path() + QStringLiteral("/bad\\t\\xff\\xfe.amc")), qPrintable(err));
        QTest::qWait(500);
        QCOMPARE(arrived.size(), 0);
    }

    // A window that was killed left its socket: the next start is the window.
    void staleSocketIsReplaced()
    {
        const QString name = windowName();
        QFile::remove(name);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        QVERIFY(path.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd); // bound, never listening: as a killed window leaves it
        QVERIFY(!answers(name));
        startTheWindowAndKill();
    }

    // A runtime folder others may enter could hold their socket under the name: it is not used.
    void folderOpenToOthersIsNotUsed()
    {
        const QString open = dir.filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkpath(open));
        QVERIFY(QFile::setPermissions(
            open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        TSingleWindow other(open + QStringLiteral("/verandel-window-offscreen"));
        QCOMPARE(other.Listen(), TSingleWindow::TListen::Listening);
        QSignalSpy arrived(&other, &TSingleWindow::FilesArrived);
        started.push_back(std::make_unique<QProcess>());
        QProcess& start = *started.back();
        start.setProcessEnvironment(windowlessEnvironment(open));
        start.start(ProgramPath(), {movie(QStringLiteral("a.amc"))});
        // A start that hands over ends at once; this one stays, with a window of its own.
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(100);
            QCOMPARE(arrived.size(), 0);
        }
        QCOMPARE(start.state(), QProcess::Running);
    }
#endif
};

QTEST_MAIN(TestSingleWindow)
#include "tst_SingleWindow.moc"

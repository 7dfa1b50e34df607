// One window a user, with the real program as the later start: files reach the window that
// listens, and (Unix) a socket left by a killed window does not stop the next start and a
// folder other users may enter is never used.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/startup/SingleWindow.h"
#include "tests/support/CommandRun.h"

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace verandel;
using namespace verandel::test;

class TestSingleWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString runtime;

    // The program's window start as a file manager makes it, in this user's runtime folder.
    void Start(QProcess& program, const QStringList& files, const QString& folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
#ifndef Q_OS_WIN
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")); // Windows: Wine's display
#endif
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        program.setProcessEnvironment(env);
        program.start(ProgramPath(), files);
        QVERIFY(program.waitForStarted());
    }

    // Whether a window listens under the name: it takes an empty hand-over, as a start
    // without files makes.
    static bool Answers(const QString& name)
    {
        return TSingleWindow::HandOver(name, {});
    }

    // Starts the program without files as the window: it answers under the user's name within
    // Seconds, and is then killed, as a crash or a kill ends a window.
    void StartTheWindowAndKill(int seconds)
    {
        QProcess window;
        Start(window, {}, runtime);
        QTRY_VERIFY_WITH_TIMEOUT(Answers(TSingleWindow::UserName()), seconds * 1000);
        QCOMPARE(window.state(), QProcess::Running);
        window.kill();
        QVERIFY(window.waitForFinished());
    }

    // The settings files a window start could have written: under the home folder, and on
    // Windows beside the program.
    QStringList SettingsWritten()
    {
        QStringList written;
        QDirIterator settings(dir.filePath(QStringLiteral("home")), {QStringLiteral("*.ini")}, QDir::Files,
                              QDirIterator::Subdirectories);
        while (settings.hasNext())
            written << settings.next();
#ifdef Q_OS_WIN
        const QFileInfo beside(QFileInfo(ProgramPath()).dir().filePath(QStringLiteral("verandel.ini")));
        if (beside.exists())
            written << beside.filePath() + QLatin1Char(' ') + beside.lastModified().toString(Qt::ISODateWithMs);
#endif
        return written;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        runtime = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
#ifdef Q_OS_WIN
        QVERIFY(TSingleWindow::UserName().startsWith(QStringLiteral("\\\\.\\pipe\\verandel-window-")));
#else
        QCOMPARE(TSingleWindow::UserName(), runtime + QStringLiteral("/verandel-window"));
#endif
    }

    // A later start hands its files, or only itself, to the window and ends with 0.
    void laterStartHandsOver_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("two movies") << QStringList{dir.filePath("a.amc"), dir.filePath("sub dir/b.amc")};
        QTest::newRow("no files") << QStringList{};
    }
    void laterStartHandsOver()
    {
        QFETCH(QStringList, files);
        const QStringList settingsBefore = SettingsWritten();
        TSingleWindow window(TSingleWindow::UserName());
        QVERIFY(window.Listen());
        QSignalSpy arrived(&window, &TSingleWindow::FilesArrived);
        QProcess later;
        Start(later, files, runtime);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 30000);
        QStringList handed = arrived.at(0).at(0).toStringList();
        for (QString& file : handed)
            file = QDir::fromNativeSeparators(file); // as Windows passed them to the program
        QCOMPARE(handed, files);
        QTRY_VERIFY_WITH_TIMEOUT(later.state() == QProcess::NotRunning, 30000);
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
        // It ended before any window or settings of its own: only the first window writes them.
        QCOMPARE(SettingsWritten(), settingsBefore);
    }

    // A window that was killed does not keep the next start from being the window.
    void killedWindowDoesNotBlock()
    {
        StartTheWindowAndKill(60);
        if (QTest::currentTestFailed())
            return;
        StartTheWindowAndKill(60);
    }

#ifndef Q_OS_WIN

    // A window that was killed left its socket: the next start is the window.
    void staleSocketIsReplaced()
    {
        const QString name = TSingleWindow::UserName();
        QFile::remove(name); // what the killed windows before left
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        QVERIFY(path.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd); // bound, never listening: as a killed window leaves it
        QVERIFY(!Answers(name));
        StartTheWindowAndKill(30);
    }

    // A runtime folder others may enter could hold their socket under the name: it is not used.
    void folderOpenToOthersIsNotUsed()
    {
        const QString open = dir.filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkpath(open));
        QVERIFY(QFile::setPermissions(
            open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        TSingleWindow other(open + QStringLiteral("/verandel-window"));
        QVERIFY(other.Listen());
        QSignalSpy arrived(&other, &TSingleWindow::FilesArrived);
        QProcess start;
        Start(start, {dir.filePath("a.amc")}, open);
        // A start that hands over ends at once; this one stays, with a window of its own.
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(100);
            QCOMPARE(arrived.size(), 0);
        }
        QCOMPARE(start.state(), QProcess::Running);
        start.kill();
        QVERIFY(start.waitForFinished());
    }
#endif
};

QTEST_MAIN(TestSingleWindow)
#include "tst_SingleWindow.moc"

/*
 * Runs the check command against a site of oversized, malformed and misleading files, then
 * interrupts --fix runs with signals. The first test builds its files, runs the program once,
 * looks through the output for the expected lines and holds the memory used below a limit. The
 * second starts the program itself, because it must send a signal while pages are being rewritten;
 * it then compares each page with its old and its repaired bytes and runs --fix again to finish
 * the work.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/CommandRun.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/SiteFolder.h"

using namespace verandel;
using namespace verandel::test;

namespace {

QByteArray Repeated(const QByteArray& Unit, int Times)
{
    QByteArray r;
    r.reserve(Unit.size() * Times);
    for (int i = 0; i < Times; ++i)
        r += Unit;
    return r;
}

// The largest resident size, in megabytes, of the children that ended so far.
long ChildrenPeakMegabytes()
{
    // Linux gives ru_maxrss in kilobytes. The value is the peak of the largest child, not a sum,
    // and never falls, so children run earlier also count towards it.
    struct rusage usage;
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024;
}

// The names begin with a dot, so they are listed only with QDir::Hidden. Folders below are not
// searched.
QStringList TemporaryFiles(const QString& Folder)
{
    return QDir(Folder).entryList({QStringLiteral(".verandel-*.part")}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

// Sites made to hurt a checker: each gives a finding or a clear line, never a hang or a crash.
class TestCheckHostile : public QObject {
    Q_OBJECT
private slots:
    void init() { VERANDEL_NEED_MOVIE_READER(); }

    void hostileSite()
    {
        TSiteFolder site;
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
        {
            // 50 MB of a page.
            QFile big(site.Path(QStringLiteral("big.html")));
            // A block is 39 bytes times 26000, or 1,014,000 bytes, so the loop ends after 50
            // blocks at 50,700,000. The braces close the file before the program reads it.
            QVERIFY(big.open(QIODevice::WriteOnly));
            const QByteArray block = Repeated("<object data=movies/clip.amc></object>\n", 26000);
            while (big.size() < 50 * 1000 * 1000)
                QVERIFY(big.write(block) == block.size());
        }
        site.Write(QStringLiteral("row.html"), Repeated("<object data=movies/clip.amc></object>", 100000));
        // None of the objects is closed, so they nest 100000 deep; a parser that recursed for each
        // could run out of stack.
        site.Write(QStringLiteral("nested.html"), Repeated("<object data=a.amc>", 100000));
        site.Write(QStringLiteral("plain.html"), Repeated("<object>", 100000));
        QByteArray binary(200000, '\0');
        // The bytes run 0, 138, 25 and so on; 7919 and 251 have no common factor, so each value
        // from 0 to 250, NUL included, comes once in 251 bytes.
        for (qsizetype i = 0; i < binary.size(); ++i)
            binary[i] = char((i * 7919) % 251);
        site.Write(QStringLiteral("binary.html"), binary);
        // Opening a pipe to read waits for a writer, and none comes, so a checker that simply
        // opened it would hang.
        QVERIFY(::mkfifo(QFile::encodeName(site.Path(QStringLiteral("fifo.html"))).constData(), 0644) == 0);
        QVERIFY(::symlink("loop.html", QFile::encodeName(site.Path(QStringLiteral("loop.html"))).constData()) == 0);
        // From movies this leads back to the site's root, so a walk that followed it would go
        // round through movies/up/movies/up.
        QVERIFY(::symlink("..", QFile::encodeName(site.Path(QStringLiteral("movies/up"))).constData()) == 0);
        // /dev/zero has no end; reading it whole as a page, or below as a movie, would not finish.
        QVERIFY(::symlink("/dev/zero", QFile::encodeName(site.Path(QStringLiteral("zero.html"))).constData()) == 0);
        QVERIFY(::symlink("/dev/zero", QFile::encodeName(site.Path(QStringLiteral("movies/zero.amc"))).constData())
                == 0);
        site.Write(QStringLiteral("links.html"),
                   "<object data=movies/zero.amc></object>\n<object data=\"x\ny.amc\"></object>");
        site.Write(QStringLiteral("line\nbreak.html"), "<object data=\"line\nbreak.amc\"></object>");
        site.Write(QStringLiteral("closed.html"), "<object data=movies/clip.amc></object>");
        QVERIFY(::chmod(QFile::encodeName(site.Path(QStringLiteral("closed.html"))).constData(), 0) == 0);
        // The superuser can read a page of mode 0, so the check of closed.html below is waived for
        // it.
        const bool root = ::geteuid() == 0;

        QElapsedTimer clock;
        clock.start();
        const TCommandRun run =
            RunProgram({QStringLiteral("check"), QStringLiteral("--encoding"), QStringLiteral("utf-8")}, site.Root());
        QCOMPARE(run.Exit, 1);
        const QStringList lines = QString::fromUtf8(run.Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const auto said = [&](const QString& Start, const QString& Text) {
            for (const QString& line : lines)
                if (line.startsWith(Start) && line.contains(Text))
                    return true;
            return false;
        };
        QVERIFY(said(QStringLiteral("big.html: "), QStringLiteral("the page is too large to check")));
        QVERIFY(said(QStringLiteral("row.html:1:1: "), QStringLiteral("no title param")));
        QVERIFY(said(QStringLiteral("row.html: "), QStringLiteral("more findings on this page, not listed")));
        QVERIFY(said(QStringLiteral("nested.html: "), QStringLiteral("more findings on this page, not listed")));
        QVERIFY(!said(QStringLiteral("plain.html"), QString()));
        QVERIFY(said(QStringLiteral("fifo.html: "), QStringLiteral("not a regular file")));
        QVERIFY(said(QStringLiteral("loop.html: "), QStringLiteral("a symbolic link that leads nowhere")));
        QVERIFY(said(QStringLiteral("zero.html: "), QStringLiteral("not a regular file")));
        QVERIFY(said(QStringLiteral("links.html:1:14: "),
                     QStringLiteral("the link leads outside the site's root: movies/zero.amc")));
        // A line break in a link is dropped as a browser drops it; in a name it shows as "?".
        QVERIFY(said(QStringLiteral("links.html:2:"), QStringLiteral("no file: xy.amc")));
        // The page's name is printed with its line break as a backslash and an n, so the finding
        // stays on one line. Column 15 is where the link begins, after 14 characters of tag and
        // quote mark.
        QVERIFY(said(QStringLiteral("line\\nbreak.html:1:15: "), QStringLiteral("no file: linebreak.amc")));
        QVERIFY(root || said(QStringLiteral("closed.html: "), QStringLiteral("the page cannot be read")));
        // The binary page: no text.
        QVERIFY(said(QStringLiteral("binary.html: "), QStringLiteral("not a text page")));
        QVERIFY(run.Err.startsWith(QStringLiteral("ページ ")));
        qInfo("hostile site checked in %lld ms, peak %ld MB", clock.elapsed(), ChildrenPeakMegabytes());
        QVERIFY(ChildrenPeakMegabytes() < 500);
    }

    // --fix ended by a signal: each page is either as it was or fully repaired, and no
    // temporary file is left. Killed, a page is old or new, and a temporary file left is ours,
    // removed by the next run in its folder.
    void signalsDuringFix_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }

    void signalsDuringFix()
    {
        QFETCH(int, signal);
        TSiteFolder site;
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
        // Pages of a few megabytes, so that each rewrite takes its time.
        const QByteArray filler = "<!--" + QByteArray(3 << 20, 'x') + "-->\n";
        // The tag is wrong in its size only, which gives two repairs a page: the standby text and
        // the size parameter.
        const QByteArray old = filler + MadeTag("movies/clip.amc", "Clip", 1234, false, TVoice::vcQcelp);
        const QByteArray fixed = filler + MadeTag("movies/clip.amc", "Clip", 20104, false, TVoice::vcQcelp);
        constexpr int Pages = 60;
        for (int i = 0; i < Pages; ++i)
            site.Write(QStringLiteral("p%1.html").arg(i, 2, 10, QLatin1Char('0')), old);

        QProcess check;
        check.setWorkingDirectory(site.Root());
        check.setProcessEnvironment(NoDisplay());
        check.start(ProgramPath(), {QStringLiteral("check"), QStringLiteral("--fix")});
        QVERIFY(check.waitForStarted());
        // Until the first repairs are told.
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // The output is gathered and counted as a whole, since one read may end in the middle of a
        // word. Six repairs are three pages' worth, hence the repaired >= 3 below. If the program
        // ends early or two minutes pass, the loop stops and the check after it fails.
        while (out.count("修正:") < 6 && clock.elapsed() < 120000 && check.state() == QProcess::Running) {
            check.waitForReadyRead(100);
            out += check.readAllStandardOutput();
        }
        QVERIFY2(out.count("修正:") >= 6, out.right(400).constData());
        ::kill(pid_t(check.processId()), signal);
        QVERIFY(check.waitForFinished(60000));
        // CrashExit means that the signal ended the process; a program that catches SIGINT or
        // SIGTERM to clean up must still die by it and not return a status.
        QCOMPARE(check.exitStatus(), QProcess::CrashExit);
        int repaired = 0;
        for (int i = 0; i < Pages; ++i) {
            const QByteArray now = site.Read(QStringLiteral("p%1.html").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY2(now == old || now == fixed, qPrintable(QString::number(i)));
            repaired += now == fixed;
        }
        // Fewer than Pages shows that the signal came in the middle of the work.
        QVERIFY(repaired >= 3 && repaired < Pages);
        const QStringList left = TemporaryFiles(site.Root());
        // SIGKILL cannot be caught, so a run ended by it has no chance to remove its temporary
        // file.
        if (signal != SIGKILL)
            QCOMPARE(left, QStringList());
        // The next run repairs the rest and takes away what a killed one left.
        const TCommandRun again = RunProgram({QStringLiteral("check"), QStringLiteral("--fix")}, site.Root());
        QCOMPARE(again.Exit, 0);
        QCOMPARE(TemporaryFiles(site.Root()), QStringList());
        for (int i = 0; i < Pages; ++i)
            QCOMPARE(site.Read(QStringLiteral("p%1.html").arg(i, 2, 10, QLatin1Char('0'))), fixed);
    }
};

QTEST_GUILESS_MAIN(TestCheckHostile)
#include "tst_CheckHostile.moc"

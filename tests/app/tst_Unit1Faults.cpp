/*
 * Checks what a make does when the disk has changed since the form was filled in, or when paths
 * are very long. Each case builds a small tree below root, fills the copy page through queued
 * dialog answers and, where it tests a change, alters the disk only after that. It then calls Make
 * and compares the dialog records, the remaining files and the clipboard. The order matters: the
 * intake needs intact files, and the damage has to come between it and the make. Cases that need
 * pipes or symbolic links are skipped outside Unix.
 */
#include "tests/support/AppTestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/PipeRelease.h"
#endif

using namespace verandel;
using namespace verandel::test;

namespace {
QString Slash()
{
    return QString(QDir::separator());
}

// Direct children only, sorted by name. Hidden and System are included so that a leftover hidden
// file, a pipe or a dangling link would show up as well.
QStringList Entries(const QString& Dir)
{
    return QDir(Dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Every file and folder below dir, relative to it.
QStringList Tree(const QString& Dir)
{
    QStringList all;
    // Without FollowSymlinks a link to a folder is listed but not entered, so the result stays
    // within Dir.
    QDirIterator it(Dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(Dir).relativeFilePath(it.next());
    // QDirIterator promises no order, and the callers compare whole lists.
    all.sort();
    return all;
}

// The size is checked first, and a failure returns, so Records[0] is not read from an empty list.
// A failed check leaves just this helper: the case is marked as failed, but its next lines still
// run.
void VerifyOneErrorNaming(const QList<DialogSeam::Record>& Records, const QString& Name)
{
    QCOMPARE(Records.size(), 1);
    QCOMPARE(Records[0].Kind, QStringLiteral("message"));
    QCOMPARE(Records[0].Type, int(mtError));
    QCOMPARE(Records[0].Caption, QStringLiteral("エラー"));
    QVERIFY2(Records[0].Text.contains(Name), qPrintable(Records[0].Text));
}
} // namespace

class TestUnit1Faults : public QObject, protected TFormFixture {
    Q_OBJECT

    QString root;

    // Takes the movie in through the open dialog, then chooses the folders through the folder dialogs.
    void fillCopyPage(const QString& Source, const QString& Html, const QString& Movies)
    {
        // The movie folder has to be chosen last, because choosing the html folder overwrites the
        // movie field too. Html and Movies are passed without a separator at the end; the checks
        // below expect the form to add one.
        DialogSeam::QueueAnswer(Source);
        ClickOn(ui->bbtn_fileopen);
        DialogSeam::QueueAnswer(Html);
        ClickOn(ui->bbtn_diropenhtml);
        DialogSeam::QueueAnswer(Movies);
        ClickOn(ui->bbtn_diropenmovie);
        ui->dltitle_history->setEditText(QStringLiteral("題名"));
        ui->standby_history->setEditText(QStringLiteral("Sample"));
        const auto records = DialogSeam::TakeRecords();
        // One record for each of the three dialogs and no message box, so the intake itself found
        // nothing wrong and a later error belongs to the make.
        QCOMPARE(records.size(), 3);
        for (const auto& r : records)
            QVERIFY2(r.Kind != QStringLiteral("message"), qPrintable(r.Text));
        QCOMPARE(ui->edt_html->text(), Native(Html) + Slash());
        QCOMPARE(ui->edt_ezmovie->text(), Native(Movies) + Slash());
        QCOMPARE(ui->filename_history->currentText(), QStringLiteral("clip01.amc"));
    }

private slots:
    void initTestCase()
    {
        InitAppTests();
        QVERIFY(dir.isValid());
    }

    void init()
    {
        // Drops answers that were queued but not used. sourceSwappedAfterIntake queues a yes that
        // no question should take, and it would otherwise answer a dialog of the next row.
        DialogSeam::Clear();
        root = dir.filePath(QStringLiteral("r"));
        QVERIFY(QDir().mkpath(root));
        OpenForm();
    }

    void cleanup()
    {
        CloseForm();
        QDir(root).removeRecursively();
    }

    // The source is measured when it is taken in; at make it must still be that regular
    // file. Anything else stops the command before a byte is copied: no tag either, since
    // the tag would state a size that was never copied.
    void sourceSwappedAfterIntake_data()
    {
        QTest::addColumn<QString>("swap");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("removed") << QStringLiteral("remove") << false;
        QTest::newRow("removed, target of the same name exists") << QStringLiteral("remove") << true;
        QTest::newRow("named pipe") << QStringLiteral("pipe") << false;
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero") << false;
        QTest::newRow("link to /dev/zero, target exists") << QStringLiteral("zero") << true;
        // Still a regular file, but with 100000 bytes instead of the 1234 measured at the intake.
        QTest::newRow("another size") << QStringLiteral("grow") << false;
    }
    void sourceSwappedAfterIntake()
    {
#ifndef Q_OS_UNIX
        QSKIP("pipes, links and file size limits of POSIX");
#else
        QFETCH(QString, swap);
        QFETCH(bool, targetExists);
        const QString site = root + QStringLiteral("/site");
        QVERIFY(QDir().mkpath(site + QStringLiteral("/html")));
        QVERIFY(QDir().mkpath(site + QStringLiteral("/movie")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/src")));
        const QString source = WriteFile(root + QStringLiteral("/src/Clip01.amc"), QByteArray(1234, 'x'));
        const QString target = site + QStringLiteral("/movie/clip01.amc");
        if (targetExists)
            WriteFile(target, "the old movie");
        fillCopyPage(source, site + QStringLiteral("/html"), site + QStringLiteral("/movie"));

        // mkfifo and link both fail if the name is taken, so the old file goes first. The "grow"
        // row writes to the same name again and needs no removal.
        if (swap != QStringLiteral("grow"))
            QVERIFY(QFile::remove(source));
        if (swap == QStringLiteral("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        else if (swap == QStringLiteral("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), source));
        else if (swap == QStringLiteral("grow"))
            WriteFile(source, QByteArray(100000, 'y'));
        DialogSeam::QueueAnswer(true); // would allow an overwrite if one were asked

        // A copy that runs on must end at a bounded size, not at a full disk.
        struct rlimit saved { };
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit bounded = saved;
        // 16 MiB, or 16777216 bytes. Only the soft limit is lowered; the hard limit stays, so the
        // process may raise the soft one back to the saved value afterwards.
        bounded.rlim_cur = 16 * 1024 * 1024;
        // A write beyond the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error instead. It is ignored before the limit drops and
        // restored after the limit is back.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &bounded);
        // Opening a named pipe for reading blocks until a writer opens it. Set up right before the
        // make, so that Released can tell whether the make got stuck there.
        TPipeRelease release(source);
        const auto records = Make(*ui);
        const bool released = release.Released();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        // The checks start only when limit and signal handler are back, because a failing check
        // returns at once and later cases would run under the small limit.
        QVERIFY2(!released, "the make waited on the pipe");
        VerifyOneErrorNaming(records, source);
        // The whole tree is compared, so a partial copy or a temporary file left in the movie
        // folder would fail the row.
        QCOMPARE(Tree(site),
                 targetExists ? (QStringList{"html", "movie", "movie/clip01.amc"}) : (QStringList{"html", "movie"}));
        if (targetExists)
            QCOMPARE(ReadFile(target), QByteArray("the old movie"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(ui->mem_tag->toPlainText().isEmpty());
#endif
    }

    // A symbolic link named like the copy is an entry of the movie folder: the question names
    // it, "yes" replaces the link itself, and nothing outside the folder is written.
    void symbolicLinkAtCopyTarget_data()
    {
        QTest::addColumn<QString>("pointsAt"); // from the movie folder
        QTest::addColumn<bool>("yes");
        QTest::newRow("dangling") << QStringLiteral("../../outside/created.amc") << true;
        QTest::newRow("file outside, replaced") << QStringLiteral("../../outside/old.amc") << true;
        QTest::newRow("file outside, kept") << QStringLiteral("../../outside/old.amc") << false;
    }
    void symbolicLinkAtCopyTarget()
    {
#ifndef Q_OS_UNIX
        QSKIP("symbolic links of POSIX");
#else
        QFETCH(QString, pointsAt);
        QFETCH(bool, yes);
        const QString site = root + QStringLiteral("/site");
        const QString outside = root + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(site + QStringLiteral("/html")));
        QVERIFY(QDir().mkpath(site + QStringLiteral("/movie")));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/src")));
        WriteFile(outside + QStringLiteral("/old.amc"), "outside");
        const QByteArray movie(4321, 'm');
        const QString source = WriteFile(root + QStringLiteral("/src/Clip01.amc"), movie);
        const QString target = site + QStringLiteral("/movie/clip01.amc");
        // A relative link is resolved from the folder it lies in: two steps up from site/movie is
        // root, so the link leads to root/outside.
        QCOMPARE(::symlink(QFile::encodeName(pointsAt).constData(), QFile::encodeName(target).constData()), 0);
        fillCopyPage(source, site + QStringLiteral("/html"), site + QStringLiteral("/movie"));

        DialogSeam::QueueAnswer(yes);
        const auto records = Make(*ui);
        // An ordinary existence test follows the link and reports false for the dangling row. A
        // question in that row shows that the entry itself was noticed.
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Kind, QStringLiteral("question"));
        QVERIFY2(records[0].Text.contains(target), qPrintable(records[0].Text));
        // In the dangling row, a copy written through the link would have created created.amc
        // here.
        QCOMPARE(Tree(outside), QStringList{"old.amc"});
        QCOMPARE(ReadFile(outside + QStringLiteral("/old.amc")), QByteArray("outside"));
        // After yes the name is a regular file with the movie's bytes; after no it is still the
        // link.
        QCOMPARE(QFileInfo(target).isSymLink(), !yes);
        if (yes)
            QCOMPARE(ReadFile(target), movie);
        // Whatever the answer, the tag is made.
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("<object data=../movie/clip01.amc ")));
#endif
    }

    void movieFolderDeletedAfterChoosing_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::newRow("movie folder") << QStringLiteral("site/movie");
        QTest::newRow("whole site") << QStringLiteral("site");
    }
    void movieFolderDeletedAfterChoosing()
    {
        QFETCH(QString, removed);
        const QString site = root + QStringLiteral("/site");
        QVERIFY(QDir().mkpath(site + QStringLiteral("/html")));
        QVERIFY(QDir().mkpath(site + QStringLiteral("/movie")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/src")));
        const QByteArray movie(2048, 'm');
        const QString source = WriteFile(root + QStringLiteral("/src/Clip01.amc"), movie);
        fillCopyPage(source, site + QStringLiteral("/html"), site + QStringLiteral("/movie"));

        QVERIFY(QDir(root + Slash() + removed).removeRecursively());
        // Taken after the removal, so the comparison after the make shows that the missing folders
        // were not created again and nothing else was left behind.
        const QStringList before = Tree(root);
        const auto records = Make(*ui);
        VerifyOneErrorNaming(records, Native(site + QStringLiteral("/movie/clip01.amc")));
        QCOMPARE(Tree(root), before);
        QCOMPARE(ReadFile(source), movie);
        QVERIFY(form->isVisible());
        // The link is still ../movie/clip01.amc although the movie folder no longer exists. Unlike
        // a swapped source, a failed destination does not keep the tag from being made.
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("<object data=../movie/clip01.amc ")));
    }

    void pageFolderOnLongPath_data()
    {
        QTest::addColumn<QString>("movieFolder"); // relative to the deep page folder
        QTest::addColumn<QString>("link");
        QTest::newRow("movie folder beside it") << QStringLiteral("../movie") << QStringLiteral("../movie/clip01.amc");
        QTest::newRow("movie folder inside it") << QStringLiteral("movie") << QStringLiteral("movie/clip01.amc");
        // Four steps up from html pass the c, 長 and a folders and arrive at root, so this movie
        // folder is root/movie.
        QTest::newRow("movie folder at the top")
            << QStringLiteral("../../../../movie") << QStringLiteral("../../../../movie/clip01.amc");
    }
    void pageFolderOnLongPath()
    {
        QFETCH(QString, movieFolder);
        QFETCH(QString, link);
        // Four levels below root, each name near the length a file system allows.
        const QString deep = root + Slash() + QString(100, u'a') + Slash() + QString(80, u'長') + Slash()
            + QString(100, u'c') + Slash() + QStringLiteral("html");
        // The part below root has 100 + 80 + 100 + 4 characters in names and 4 separators, 288 in
        // all, so root has to bring at least 12. The check keeps the path beyond the 260
        // characters of the classic Windows limit.
        QVERIFY2(deep.size() >= 300, qPrintable(QString::number(deep.size())));
        // Resolves the ".." steps as text, so the dialog answer, the field and the later checks
        // all use the same plain path.
        const QString movies = QDir::cleanPath(deep + Slash() + movieFolder);
        QVERIFY(QDir().mkpath(deep));
        QVERIFY(QDir().mkpath(movies));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/src")));
        const QByteArray movie(100000, 'L');
        const QString source = WriteFile(root + QStringLiteral("/src/Clip01.amc"), movie);
        fillCopyPage(source, deep, movies);

        const auto records = Make(*ui);
        QVERIFY2(records.isEmpty(), qPrintable(records.value(0).Text));
        QCOMPARE(ReadFile(movies + QStringLiteral("/clip01.amc")), movie);
        QCOMPARE(Entries(movies), QStringList{"clip01.amc"});
        // The page folder gains no file of its own; it holds an entry only in the row where the
        // movie folder lies inside it.
        QCOMPARE(Entries(deep), movieFolder == QStringLiteral("movie") ? QStringList{"movie"} : QStringList());
        const QString tag = QGuiApplication::clipboard()->text();
        QVERIFY2(tag.startsWith(QStringLiteral("<object data=") + link + QStringLiteral(" type=")), qPrintable(tag));
        QVERIFY(tag.contains(QStringLiteral("<param name=\"size\" value=\"100000\"")));
    }
};

QTEST_MAIN(TestUnit1Faults)
#include "tst_Unit1Faults.moc"

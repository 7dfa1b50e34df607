#include "AppTestSupport.h"

#include <QClipboard>
#include <QComboBox>

using namespace verandel;
using namespace verandel::test;

namespace {
QString Slash()
{
    return QString(QDir::separator());
}

QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// Every file and folder below dir, relative to it.
QStringList Tree(const QString& dir)
{
    QStringList all;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(dir).relativeFilePath(it.next());
    all.sort();
    return all;
}

void VerifyOneErrorNaming(const QList<DialogSeam::Record>& records, const QString& name)
{
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].Kind, QStringLiteral("message"));
    QCOMPARE(records[0].Type, int(mtError));
    QCOMPARE(records[0].Caption, QStringLiteral("エラー"));
    QVERIFY2(records[0].Text.contains(name), qPrintable(records[0].Text));
}
} // namespace

class TestUnit1Faults : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
    Ui::MainForm* ui = nullptr;
    QString root;

    // Takes the movie in through the open dialog, then chooses the folders through the folder dialogs.
    void fillCopyPage(const QString& source, const QString& html, const QString& movies)
    {
        DialogSeam::QueueAnswer(source);
        form->bbtn_fileopenClick();
        DialogSeam::QueueAnswer(html);
        form->bbtn_diropenhtmlClick();
        DialogSeam::QueueAnswer(movies);
        form->bbtn_diropenmovieClick();
        ui->dltitle_history->setEditText(QStringLiteral("題名"));
        ui->standby_history->setEditText(QStringLiteral("Sample"));
        const auto records = DialogSeam::TakeRecords();
        QCOMPARE(records.size(), 3);
        for (const auto& r : records)
            QVERIFY2(r.Kind != QStringLiteral("message"), qPrintable(r.Text));
        QCOMPARE(ui->edt_html->text(), Native(html) + Slash());
        QCOMPARE(ui->edt_ezmovie->text(), Native(movies) + Slash());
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
        DialogSeam::Clear();
        root = dir.filePath(QStringLiteral("r"));
        QVERIFY(QDir().mkpath(root));
        form = std::make_unique<TMainForm>(nullptr, dir.filePath(QStringLiteral("settings.ini")));
        ui = form->ui;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void cleanup()
    {
        form.reset();
        QFile::remove(dir.filePath(QStringLiteral("settings.ini")));
        QDir(root).removeRecursively();
    }

    void movieGoneBeforeMake_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("new target") << false;
        QTest::newRow("target of the same name exists") << true;
    }
    void movieGoneBeforeMake()
    {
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
        QCOMPARE(form->FileSizeOf(0).Size, 1234);

        QVERIFY(QFile::remove(source));
        DialogSeam::QueueAnswer(true); // would allow an overwrite if one were asked
        const auto records = Make(*form);
        VerifyOneErrorNaming(records, source);

        QCOMPARE(Tree(site), targetExists ? (QStringList{"html", "movie", "movie/clip01.amc"})
                                          : (QStringList{"html", "movie"}));
        if (targetExists)
            QCOMPARE(ReadFile(target), QByteArray("the old movie"));
        // The tag is made from what was taken in, as after any failed copy.
        const QString tag = QGuiApplication::clipboard()->text();
        QVERIFY2(tag.startsWith(QStringLiteral("<object data=../movie/clip01.amc ")), qPrintable(tag));
        QVERIFY(tag.contains(QStringLiteral("standby=\"Sample (1,234byte)\"")));
        QVERIFY(tag.contains(QStringLiteral("<param name=\"size\" value=\"1234\"")));
        QCOMPARE(ui->mem_tag->toPlainText(), QString(tag).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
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
        const QStringList before = Tree(root);
        const auto records = Make(*form);
        VerifyOneErrorNaming(records, Native(site + QStringLiteral("/movie/clip01.amc")));
        QCOMPARE(Tree(root), before);
        QCOMPARE(ReadFile(source), movie);
        QVERIFY(form->isVisible());
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("<object data=../movie/clip01.amc ")));
    }

    void pageFolderOnLongPath_data()
    {
        QTest::addColumn<QString>("movieFolder"); // relative to the deep page folder
        QTest::addColumn<QString>("link");
        QTest::newRow("movie folder beside it") << QStringLiteral("../movie") << QStringLiteral("../movie/clip01.amc");
        QTest::newRow("movie folder inside it") << QStringLiteral("movie") << QStringLiteral("movie/clip01.amc");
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
        QVERIFY2(deep.size() >= 300, qPrintable(QString::number(deep.size())));
        const QString movies = QDir::cleanPath(deep + Slash() + movieFolder);
        QVERIFY(QDir().mkpath(deep));
        QVERIFY(QDir().mkpath(movies));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/src")));
        const QByteArray movie(100000, 'L');
        const QString source = WriteFile(root + QStringLiteral("/src/Clip01.amc"), movie);
        fillCopyPage(source, deep, movies);

        const auto records = Make(*form);
        QVERIFY2(records.isEmpty(), qPrintable(records.value(0).Text));
        QCOMPARE(ReadFile(movies + QStringLiteral("/clip01.amc")), movie);
        QCOMPARE(Entries(movies), QStringList{"clip01.amc"});
        QCOMPARE(Entries(deep), movieFolder == QStringLiteral("movie") ? QStringList{"movie"} : QStringList());
        const QString tag = QGuiApplication::clipboard()->text();
        QVERIFY2(tag.startsWith(QStringLiteral("<object data=") + link + QStringLiteral(" type=")), qPrintable(tag));
        QVERIFY(tag.contains(QStringLiteral("<param name=\"size\" value=\"100000\"")));
    }
};

QTEST_MAIN(TestUnit1Faults)
#include "tst_Unit1Faults.moc"

/*
 * Runs the program's check command, mostly on site folders made for the test, and compares its
 * exit status, standard output and standard error with what is expected. Check puts the command's
 * name before the arguments and takes the folder to run in, which is the site's root where the
 * arguments give no other. WrongPage supplies a page with known mistakes, and the places of its
 * findings are looked up in that same text, so a change of the page needs no new positions here.
 */
#include <QDir>
#include <QTest>

#include "platform/system/Sjis.h"
#include "tests/support/CommandRun.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/SiteFolder.h"

using namespace verandel;
using namespace verandel::test;

namespace {

const QString Usage = QStringLiteral("\n使い方 / usage: verandel check --help\n");

// A page with a tag whose sizes and codes are wrong for the clip (video-qcelp.amc, 20104 bytes).
QByteArray WrongPage()
{
    // The size stands in the tag twice, as 1,234 in the standby text and 1234 in the size
    // parameter, so one wrong size gives two findings. The flag true and vcMp3 give the
    // disposition devdl1bm; false and vcQcelp, right for this clip, give devdl1q.
    return "<html><body>\n" + MadeTag("../movies/clip.amc", "Clip", 1234, true, TVoice::vcMp3) + "</body></html>\n";
}

// The bytes are read as UTF-8, so tests that compare Japanese lines pass --encoding utf-8. The
// line break at the end adds no empty entry.
QStringList Lines(const QByteArray& Out)
{
    return QString::fromUtf8(Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// verandel check as a user runs it, on real site folders.
class TestCheckCommand : public QObject {
    Q_OBJECT
private:
    TCommandRun Check(const QStringList& Arguments, const QString& Folder)
    {
        return RunProgram(QStringList{QStringLiteral("check")} + Arguments, Folder);
    }

private slots:
    // QtTest calls init before each test function and each row of its data. The two tests named
    // here put no movie into their folders.
    void init() { VERANDEL_NEED_MOVIE_READER("usageErrors", "help"); }

    // One finding a line as editors jump to them, pages below the root; the summary on
    // standard error; 1 while a finding is left, 0 when none is or only information.
    void findingsAndStatus()
    {
        TSiteFolder site;
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
        site.Movie(QStringLiteral("movies/unused.amc"), QStringLiteral("mp3-only.amc"));
        const QByteArray page = WrongPage();
        site.Write(QStringLiteral("pages/index.html"), page);
        const TCommandRun run = Check({QStringLiteral("--encoding"), QStringLiteral("utf-8")}, site.Root());
        QCOMPARE(run.Exit, 1);
        const QString at = QStringLiteral("pages/index.html:");
        // The whole list is compared, so order counts and unused.amc must not be mentioned: this
        // run has no --orphans, which the second run adds.
        QCOMPARE(Lines(run.Out),
                 QStringList({at + PlaceOf(page, "1,234")
                                  + QStringLiteral(": standby のサイズが動画の大きさ (20,104 byte) と違います / the "
                                                   "standby text's size is not the movie's size (20104 bytes)"),
                              at + PlaceOf(page, "1234")
                                  + QStringLiteral(": size の値が動画の大きさ (20,104 byte) と違います / the size "
                                                   "parameter is not the movie's size (20104 bytes)"),
                              at + PlaceOf(page, "devdl1bm")
                                  + QStringLiteral(": disposition が動画の内容と違います: 動画には映像があります、"
                                                   "動画の音声はQCELPです / the disposition contradicts the movie: "
                                                   "the movie has a picture, the movie's sound is QCELP")}));
        QCOMPARE(run.Err,
                 QStringLiteral("ページ 1、タグ 1、指摘 3 (サイズ 2、disposition 1) / pages 1, tags 1, "
                                "findings 3 (size 2, disposition 1)\n"));

        // The same site with its tag right, and a movie no page links to.
        site.Write(QStringLiteral("pages/index.html"),
                   MadeTag("../movies/clip.amc", "Clip", 20104, false, TVoice::vcQcelp));
        const TCommandRun right =
            Check({QStringLiteral("--orphans"), QStringLiteral("--encoding"), QStringLiteral("utf-8")}, site.Root());
        QCOMPARE(right.Exit, 0);
        QCOMPARE(Lines(right.Out),
                 QStringList{QStringLiteral("movies/unused.amc: 確かめたページのどれもリンクしていない動画です / "
                                            "no page checked links to this movie")});
        QCOMPARE(right.Err,
                 QStringLiteral("ページ 1、タグ 1、指摘 0、情報 1 (未使用の動画 1) / pages 1, tags 1, "
                                "findings 0, information 1 (unlinked movie 1)\n"));
    }

    // The root: --site-root, else the one folder given, else the current folder; paths narrow
    // the pages checked, and pages are named below the root.
    void rootAndPaths()
    {
        TSiteFolder site;
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
        // A link that begins with / leads to the same movie from a and from b. The tags have to
        // stay wrong, since a page shows in the output only by its findings.
        site.Write(QStringLiteral("a/index.html"), WrongPage().replace("../movies/", "/movies/"));
        site.Write(QStringLiteral("b/index.html"), WrongPage().replace("../movies/", "/movies/"));
        // Keeps the text before the first colon of each line and drops repeats: the three findings
        // of a/index.html give its name once.
        const auto pages = [](const TCommandRun& Run) {
            QStringList names;
            for (const QString& line : Lines(Run.Out))
                names << line.section(QLatin1Char(':'), 0, 0);
            names.removeDuplicates();
            return names;
        };
        QCOMPARE(pages(Check({}, site.Root())), QStringList({"a/index.html", "b/index.html"}));
        // Run from the temporary folder, so the root can come only from --site-root. The page is
        // still named b/index.html, below that root and not below the folder given as path.
        QCOMPARE(pages(Check({QStringLiteral("--site-root"), site.Root(), site.Path(QStringLiteral("b"))},
                             QDir::tempPath())),
                 QStringList{"b/index.html"});
        QCOMPARE(pages(Check({QStringLiteral("b/index.html")}, site.Root())), QStringList{"b/index.html"});
        // The one folder given is the root: its links from "/" find nothing there.
        const TCommandRun inB = Check({site.Path(QStringLiteral("b"))}, QDir::tempPath());
        QVERIFY(Lines(inB.Out).first().startsWith(QStringLiteral("index.html:")));
        QVERIFY(inB.Out.contains("the link leads to no file: movies/clip.amc"));
    }

    // The message column holds only the middle of what is printed; usageErrors adds the command's
    // name before it and Usage after it.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{"--fox"} << "不明なオプションです / unknown option: --fox";
        QTest::newRow("no value") << QStringList{"--site-root"}
                                  << "--site-root には値が必要です / --site-root needs a value";
        QTest::newRow("encoding") << QStringList{"--encoding", "euc-jp"}
                                  << "--encoding は cp932 か utf-8 です / --encoding takes cp932 or utf-8";
        QTest::newRow("page encoding")
            << QStringList{"--page-encoding", "latin1"}
            << "--page-encoding は cp932、euc-jp、utf-8 のどれかです / --page-encoding takes "
               "cp932, euc-jp or utf-8";
        QTest::newRow("address") << QStringList{"--site-address", "ftp://example.jp/"}
                                 << "アドレスは http:// か https:// で始めてください: ftp://example.jp/ / the address "
                                    "must begin with http:// or https://";
        QTest::newRow("missing path") << QStringList{
            "nothing-here"} << "ファイルもフォルダもありません: nothing-here / no such file or folder: nothing-here";
        // page.html is written by usageErrors, so the path exists and the complaint is about its
        // being a file.
        QTest::newRow("root not a folder")
            << QStringList{"--site-root", "page.html"}
            << "サイトのルートがフォルダではありません: page.html / the site's root is no "
               "folder: page.html";
        QTest::newRow("outside the root")
            << QStringList{"--site-root", "sub", "page.html"}
            << "サイトのルート sub の外にあります: page.html / outside the site's root sub: "
               "page.html";
    }

    // The arguments run in a folder with page.html and sub/x.html, which the last two rows rely
    // on. Standard error is compared whole, so one message and the usage line are expected and
    // nothing else; status 2 sets a usage error apart from status 1 for findings.
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        TSiteFolder site;
        site.Write(QStringLiteral("page.html"), "<p>");
        site.Write(QStringLiteral("sub/x.html"), "<p>");
        const TCommandRun run = Check(arguments, site.Root());
        QCOMPARE(run.Err, QStringLiteral("verandel check: ") + message + Usage);
        QCOMPARE(run.Exit, 2);
        QVERIFY(run.Out.isEmpty());
    }

    // Help that was asked for goes to standard output with status 0, where a usage error writes to
    // standard error. Just the usage line is looked for, so the rest of the text can change
    // freely.
    void help()
    {
        const TCommandRun run = Check({QStringLiteral("--help")}, QDir::tempPath());
        QCOMPARE(run.Exit, 0);
        QVERIFY(QString::fromUtf8(run.Out).contains(QStringLiteral("Usage:  verandel check [options] [PATH...]")));
    }

    // --encoding sets the output's bytes; --page-encoding how a page that declares none is
    // read: the name a dead link leads to is read in it.
    void encodings()
    {
        TSiteFolder site;
        // 動画.amc in EUC-JP, a page that declares nothing.
        site.Write(QStringLiteral("index.html"), "<object data=\"\xC6\xB0\xB2\xE8.amc\"></object>");
        const TCommandRun euc = Check({QStringLiteral("--page-encoding"), QStringLiteral("euc-jp"),
                                       QStringLiteral("--encoding"), QStringLiteral("utf-8")},
                                      site.Root());
        QVERIFY2(QString::fromUtf8(euc.Out).contains(QStringLiteral("no file: 動画.amc")), euc.Out.constData());
        const TCommandRun sjis = Check({QStringLiteral("--encoding"), QStringLiteral("cp932")}, site.Root());
        // Read as Shift_JIS, the same bytes are other characters; the output is CP932 bytes.
        QVERIFY(!QString::fromUtf8(sjis.Out).contains(QStringLiteral("動画")));
        QVERIFY(FromSjisStrictly(sjis.Out));
        // The Japanese half is looked for because the English half is ASCII and has the same bytes
        // in either encoding.
        QVERIFY(FromSjis(sjis.Out.toStdString()).contains(QStringLiteral("リンク先のファイルがありません")));
    }

    // --fix prints each repair as it makes it; the page then holds the movie's facts, every
    // other byte as it was, and the check is clean.
    void fix()
    {
        TSiteFolder site;
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
        const QByteArray page = WrongPage();
        site.Write(QStringLiteral("pages/index.html"), page);
        const TCommandRun run =
            Check({QStringLiteral("--fix"), QStringLiteral("--encoding"), QStringLiteral("utf-8")}, site.Root());
        QCOMPARE(run.Exit, 0);
        const QStringList lines = Lines(run.Out);
        // Three findings and then three repairs, hence mid(3) below for the repairs.
        QCOMPARE(lines.size(), 6);
        const QString at = QStringLiteral("pages/index.html:");
        // The repairs are placed by the page as it was before: 20,104 is a character longer than
        // 1,234, but the places expected after it are not moved.
        QCOMPARE(lines.mid(3),
                 QStringList(
                     {at + PlaceOf(page, "1,234") + QStringLiteral(": 修正: 1,234 → 20,104 / repaired: 1,234 → 20,104"),
                      at + PlaceOf(page, "1234") + QStringLiteral(": 修正: 1234 → 20104 / repaired: 1234 → 20104"),
                      at + PlaceOf(page, "devdl1bm")
                          + QStringLiteral(": 修正: devdl1bm → devdl1q / repaired: devdl1bm → devdl1q")}));
        QVERIFY(run.Err.endsWith(QStringLiteral("、修正 3、修正しなかったもの 0 / pages 1, tags 1, findings 3 "
                                                "(size 2, disposition 1), repaired 3, left 0\n")));
        // Compared whole, byte for byte, with a tag made from the right values, so a change
        // anywhere else in the page shows.
        QCOMPARE(site.Read(QStringLiteral("pages/index.html")),
                 "<html><body>\n" + MadeTag("../movies/clip.amc", "Clip", 20104, false, TVoice::vcQcelp)
                     + "</body></html>\n");
        const TCommandRun again = Check({}, site.Root());
        QCOMPARE(again.Exit, 0);
        QVERIFY(again.Out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCheckCommand)
#include "tst_CheckCommand.moc"

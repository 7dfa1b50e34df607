/*
 * Runs the site check over small sites built in a folder for each test and compares its findings,
 * and the pages after repair, with values worked out by hand. A test places movie fixtures, writes
 * pages whose tags describe them, and gets back a finished check from one helper. The findings are
 * flattened to short strings so that a whole list can be compared at once, order included. Repairs
 * run on that same check, because it holds what was read, and the pages are then read back and
 * compared byte for byte.
 */
#include <QFile>
#include <QTest>
#include <memory>

#include "app/check/SiteCheck.h"
#include "platform/movie/MovieProbe.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/SiteFolder.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace verandel;
using namespace verandel::test;

namespace {

// The movies of the fixtures, as their tags say them.
constexpr qint32 ClipSize = 20104; // video-qcelp.amc: picture, QCELP: devdl1q
// These are the byte sizes of the fixture files. The same numbers stand written out in the pages
// and expected texts below, as 20,104 or 9334, so a fixture that is replaced needs both changed.
constexpr qint32 SongSize = 9334; // mp3-only.amc: no picture, MP3: devdl1bm

// The heads declare their encoding in the two usual ways, a meta charset here and an http-equiv
// content type in the next. Their line ends differ too, CRLF here and LF there.
const QByteArray SjisHead = "<html><head><meta charset=\"Shift_JIS\"></head><body>\r\n";
const QByteArray EucHead =
    "<html>\n<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\"></head>\n<body>\n";
const QByteArray Tail = "</body></html>\r\n";

// Options is taken by value, so the root can be filled in without touching the caller's copy. The
// probe ends with this function: what a test does with the returned check afterwards, repairs
// included, works without it.
std::unique_ptr<TSiteCheck> Checked(const TSiteFolder& Site, TCheckOptions Options = {})
{
    Options.Root = Site.Root();
    auto check = std::make_unique<TSiteCheck>(Options);
    TMovieProbe probe;
    RunSiteCheck(*check, probe);
    return check;
}

// Each finding as "page line:column kind", the place left out for a page or folder as a whole.
QStringList Findings(const TSiteCheck& Check)
{
    QStringList lines;
    for (const TFinding& f : Check.Findings())
        lines << (f.Line ? QStringLiteral("%1 %2:%3 %4").arg(f.Page).arg(f.Line).arg(f.Column).arg(KindEnglish(f.Kind))
                         : QStringLiteral("%1 %2").arg(f.Page, KindEnglish(f.Kind)));
    return lines;
}

// Builds the expected string in the form Findings gives, with Place already written as
// "line:column".
QString At(const QString& Page, const QString& Place, TFindingKind Kind)
{
    return QStringLiteral("%1 %2 %3").arg(Page, Place, KindEnglish(Kind));
}

// Repairs page by page, from what the check remembers of its reading. Pages that have nothing to
// repair are not in the list, so their files are left alone.
void RepairAll(TSiteCheck& Check)
{
    for (const QString& page : Check.PagesToRepair())
        Check.Repair(page);
}

// Each pair changes the first match only, in the page as the pairs before it left it. The same
// pair given twice therefore changes the first two matches. A text that is not found is passed
// over silently, so a mistyped needle shows up only when the pages are compared.
QByteArray Replaced(QByteArray Page, const QList<std::pair<QByteArray, QByteArray>>& Changes)
{
    for (const auto& [from, to] : Changes) {
        const qsizetype at = Page.indexOf(from);
        if (at >= 0)
            Page.replace(at, from.size(), to);
    }
    return Page;
}

} // namespace

// Qt Test runs the private slots in turn, a slot with a _data partner once for each row. Each test
// builds its own site, so none depends on what another left behind.
class TestSiteCheck : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row; a skip or failure here keeps
    // that one from running. The test named here puts no movie in its site.
    void init() { VERANDEL_NEED_MOVIE_READER("pagesAndFolders"); }

    // The tags as Verandel writes them, in pages of three encodings, read right; once the movies
    // are replaced by others, each size and code is found at its place and repaired, and only
    // those bytes change.
    void tagsAsMadeInThreeEncodings()
    {
        TSiteFolder site;
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
        site.Movie(QStringLiteral("movies/song.amc"), QStringLiteral("mp3-only.amc"));
        // The second byte of the last character is 0x5C, the ASCII backslash, so the title also
        // shows that a double-byte character is not taken apart.
        const QByteArray title = "\x93\xAE\x89\xE6\x83\x5C"; // 動画ソ in CP932
        const QByteArray clipTag = MadeTag("../movies/clip.amc", title.toStdString(), ClipSize, false, TVoice::vcQcelp);
        const QByteArray songTag = MadeTag("../movies/song.amc", "Song", SongSize, true, TVoice::vcMp3);
        // The CP932 tag goes in as made. The EUC-JP page swaps "Song" twice, once in the title and
        // once in the standby text, and turns CRLF into LF, which its places and its repair must
        // keep.
        const QByteArray sjis = SjisHead + clipTag + Tail;
        // 動画 in EUC-JP, in the title and the standby text.
        const QByteArray euc = EucHead
            + Replaced(songTag, {{"Song", "\xC6\xB0\xB2\xE8"}, {"Song", "\xC6\xB0\xB2\xE8"}}).replace("\r\n", "\n")
            + "</body></html>\n";
        // No charset is declared here: the page opens with the UTF-8 byte order mark. The
        // characters before the tag take three bytes each.
        const QByteArray utf8 = "\xEF\xBB\xBF<p>\xE5\x8B\x95</p>" + Utf8(clipTag);
        // This page has neither a charset nor a byte order mark, and a double-byte character
        // stands before its tag.
        const QByteArray plain = "<p>\x83\x5C</p>" + songTag;
        site.Write(QStringLiteral("pages/sjis.html"), sjis);
        site.Write(QStringLiteral("pages/euc.htm"), euc);
        site.Write(QStringLiteral("pages/utf8.xhtml"), utf8);
        site.Write(QStringLiteral("pages/plain.shtml"), plain);
        {
            // The site must be without findings first, or those after the movies are replaced
            // could not be put down to the replacement.
            const auto check = Checked(site);
            QCOMPARE(Findings(*check), QStringList());
            QCOMPARE(check->Summary().Pages, 4);
            QCOMPARE(check->Summary().Tags, 4);
        }

        // The movies re-encoded after their tags were made.
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-mp3.amc")); // 25939: devdl1m
        site.Movie(QStringLiteral("movies/song.amc"), QStringLiteral("video-only.amc")); // 16185: devdl1n
        const auto check = Checked(site);
        // Each page: its standby's size, its size, its codes.
        QStringList expected;
        // Pages come in name order and findings in the order of their places. In the list plain is
        // still the page of that name; in the body it is the number without a separator, since the
        // range is evaluated before the loop's own names exist. Searching for 20104 cannot hit the
        // standby text, where a comma splits the number.
        for (const auto& [name, bytes, grouped, plain, codes] :
             {std::tuple{"pages/euc.htm", euc, "9,334", "9334", "devdl1bm"},
              std::tuple{"pages/plain.shtml", plain, "9,334", "9334", "devdl1bm"},
              std::tuple{"pages/sjis.html", sjis, "20,104", "20104", "devdl1q"},
              std::tuple{"pages/utf8.xhtml", utf8, "20,104", "20104", "devdl1q"}})
            expected << At(name, PlaceOf(bytes, grouped), fkSize) << At(name, PlaceOf(bytes, plain), fkSize)
                     << At(name, PlaceOf(bytes, codes), fkDisposition);
        QCOMPARE(Findings(*check), expected);
        // The third finding is the last of pages/euc.htm, the first page by name. Its tag says no
        // picture and MP3, while the movie now there has a picture and no sound.
        const TFinding& disposition = check->Findings()[2];
        QCOMPARE(disposition.Found, QStringLiteral("devdl1bm"));
        QCOMPARE(disposition.ShouldBe, QStringLiteral("devdl1n"));
        // The proposed size keeps the form of the one found: grouped in the standby text, and
        // digits alone in the size parameter.
        QCOMPARE(check->Findings()[0].ShouldBe, QStringLiteral("16,185"));
        // Four pages with three findings each.
        QCOMPARE(check->Summary().Open, 12);

        RepairAll(*check);
        // The repair updates the summary of the same check, so the findings move from open to
        // repaired without a second run.
        QCOMPARE(check->Summary().Repaired, 12);
        QCOMPARE(check->Summary().Open, 0);
        // The quotes in the second pair tie it to the size parameter. The new values are not
        // always as long as the old: 9,334 to 16,185 adds a byte and devdl1bm to devdl1n takes one
        // away, so places later in a page shift while it is repaired.
        const QList<std::pair<QByteArray, QByteArray>> clip = {
            {"20,104", "25,939"}, {"\"20104\"", "\"25939\""}, {"devdl1q", "devdl1m"}};
        const QList<std::pair<QByteArray, QByteArray>> song = {
            {"9,334", "16,185"}, {"\"9334\"", "\"16185\""}, {"devdl1bm", "devdl1n"}};
        // Whole pages are compared, so a changed title byte, line end or byte order mark would
        // fail here as well as a wrong value.
        QCOMPARE(site.Read(QStringLiteral("pages/sjis.html")), Replaced(sjis, clip));
        QCOMPARE(site.Read(QStringLiteral("pages/utf8.xhtml")), Replaced(utf8, clip));
        QCOMPARE(site.Read(QStringLiteral("pages/euc.htm")), Replaced(euc, song));
        QCOMPARE(site.Read(QStringLiteral("pages/plain.shtml")), Replaced(plain, song));
        // A new check reads the repaired files from disk, which shows that the repair leaves
        // nothing to find.
        QCOMPARE(Findings(*Checked(site)), QStringList());
    }

    // Tags as people edit them: the findings at their places, the repair in the page's own
    // quotes, letter case and separator.
    void handEditedTags_data()
    {
        QTest::addColumn<QByteArray>("page");
        // "needle kind": the finding is where the needle is, or after its "|".
        QTest::addColumn<QStringList>("found");
        // A row with findings may leave this empty too, where the finding is one that the repair
        // does not act on.
        QTest::addColumn<QByteArray>("repaired"); // empty: as it was

        QTest::newRow("reordered, single quotes, right")
            << QByteArray("<object standby='Clip (20,104byte)' copyright='no' type='application/x-mpeg' "
                          "data='../movies/clip.amc'><param value='Clip' name='title'>"
                          "<param value='devdl1q' name='disposition'><param valuetype=data value='20104' "
                          "name=size></object>")
            << QStringList() << QByteArray();
        // The standby size is grouped with a full stop, so 20.000 becomes 20.104 and not 20,104.
        // The blanks inside the disposition's quotes stay, and its place is that of the code after
        // them.
        QTest::newRow("reordered, single quotes, wrong")
            << QByteArray("<object standby='Clip (20.000byte)'\n copyright='no' type='application/x-mpeg'\n"
                          "  data='../movies/clip.amc'><param value='Clip' name='title'>\n"
                          "<param value=' devdl1bm ' name='disposition'><param value='999' name=size></object>")
            << QStringList{"20.000 size", "devdl1bm disposition", "999 size"}
            << QByteArray("<object standby='Clip (20.104byte)'\n copyright='no' type='application/x-mpeg'\n"
                          "  data='../movies/clip.amc'><param value='Clip' name='title'>\n"
                          "<param value=' devdl1q ' name='disposition'><param value='20104' name=size></object>");
        // The values agree with the movie; just the path differs, and only in letter case. Whether
        // that is a wrong link depends on the file system, so the test sets this row's findings
        // itself.
        QTest::newRow("upper case") << QByteArray(
            "<OBJECT DATA=../MOVIES/CLIP.AMC TYPE=APPLICATION/X-MPEG COPYRIGHT=NO "
            "STANDBY=\"CLIP (20,104 BYTES)\"><PARAM NAME=TITLE VALUE=CLIP><PARAM NAME=SIZE VALUE=20104>"
            "<PARAM NAME=DISPOSITION VALUE=DEVDL1Q></OBJECT>")
                                    << QStringList{"../MOVIES link"} << QByteArray();
        QTest::newRow("upper case values")
            << QByteArray("<OBJECT DATA=../movies/clip.amc TYPE=APPLICATION/X-MPEG COPYRIGHT=YES "
                          "STANDBY=\"CLIP (20,104 BYTES)\"><PARAM NAME=TITLE VALUE=CLIP><PARAM NAME=SIZE VALUE=20104>"
                          "<PARAM NAME=DISPOSITION VALUE=DEVDL1BM></OBJECT>")
            << QStringList{"YES disposition", "DEVDL1BM disposition"}
            << QByteArray("<OBJECT DATA=../movies/clip.amc TYPE=APPLICATION/X-MPEG COPYRIGHT=NO "
                          "STANDBY=\"CLIP (20,104 BYTES)\"><PARAM NAME=TITLE VALUE=CLIP><PARAM NAME=SIZE VALUE=20104>"
                          "<PARAM NAME=DISPOSITION VALUE=DEVDL1Q></OBJECT>");
        // Both tags are on one line, so the column has to be counted past the first. The needle is
        // "value=1>" because a lone 1 occurs earlier in the page; the bar moves the place six
        // characters on, to the digit.
        QTest::newRow("extra attributes, two on a line")
            << QByteArray("<p>x</p><object id=a class=m data=\"../movies/clip.amc\" width=0 standby=\"a (20,104byte)\">"
                          "<param name=title value=a><param name=size value=20104 valuetype=data>"
                          "<param name=disposition value=devdl1q></object> <object data=\"../movies/clip.amc\" "
                          "standby=\"b (20,104byte)\" hidden><param name=title value=b><param name=size value=1>"
                          "<param name=disposition value=devdl1q></object>")
            << QStringList{"value=|1> size"}
            << QByteArray("<p>x</p><object id=a class=m data=\"../movies/clip.amc\" width=0 standby=\"a (20,104byte)\">"
                          "<param name=title value=a><param name=size value=20104 valuetype=data>"
                          "<param name=disposition value=devdl1q></object> <object data=\"../movies/clip.amc\" "
                          "standby=\"b (20,104byte)\" hidden><param name=title value=b><param name=size value=20104>"
                          "<param name=disposition value=devdl1q></object>");
        // A standby text without a size is reported but not given one, as there is no number to
        // replace. The size parameter says the right number, yet it must be digits alone, so its
        // comma is removed.
        QTest::newRow("standby without a size, size with a comma")
            << QByteArray("<object data=../movies/clip.amc standby=Clip><param name=title value=Clip>"
                          "<param name=size value=\"20,104\"><param name=disposition value=devdl1q></object>")
            << QStringList{"standby=|Clip> size", "\"|20,104\" size"}
            << QByteArray("<object data=../movies/clip.amc standby=Clip><param name=title value=Clip>"
                          "<param name=size value=\"20104\"><param name=disposition value=devdl1q></object>");
    }

    void handEditedTags()
    {
        QFETCH(QByteArray, page);
        QFETCH(QStringList, found);
        QFETCH(QByteArray, repaired);
        TSiteFolder site;
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
        site.Write(QStringLiteral("pages/index.html"), page);
        const auto check = Checked(site);
        QStringList expected;
        for (const QString& f : found) {
            // The kind is the last word and everything before it is the needle, which may itself
            // contain blanks.
            const QString needle = f.section(QLatin1Char(' '), 0, -2);
            // The bar is taken out before the search and its index becomes the offset into the
            // match: "value=|1>" gives 6. Without a bar indexOf gives -1, which is raised to 0,
            // the start of the match.
            const QString place = PlaceOf(page, QString(needle).remove(QLatin1Char('|')).toLatin1(), 0,
                                          int(qMax(qsizetype(0), needle.indexOf(QLatin1Char('|')))));
            expected << QStringLiteral("pages/index.html %1 %2").arg(place, f.section(QLatin1Char(' '), -1));
        }
        // The first case of a wrong link: the upper-case names of a server that compares case.
        if (QTest::currentDataTag() == QByteArrayLiteral("upper case")) {
#ifdef Q_OS_WIN
            // A file system that ignores letter case finds the movie, and the other values are
            // right, so nothing is reported.
            expected.clear();
#else
            expected = QStringList{QStringLiteral("pages/index.html %1 link").arg(PlaceOf(page, "../MOVIES"))};
#endif
        }
        QCOMPARE(Findings(*check), expected);
        RepairAll(*check);
        // The repair runs for rows without findings too, where the page has to stay exactly as it
        // was written.
        QCOMPARE(site.Read(QStringLiteral("pages/index.html")), repaired.isEmpty() ? page : repaired);
    }

    // Each kind of finding, at its place.
    void eachKind_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("needle"); // where the finding is (after its "|"), empty for the page
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text"); // a part of its English text

        // The remainder of a tag that is right for clip.amc. A row puts its own opening before it,
        // so the fault under test lies in the link alone.
        const QByteArray rest = " standby=\"Clip (20,104byte)\"><param name=title value=Clip>"
                                "<param name=size value=20104><param name=disposition value=devdl1q></object>";
        // The page is in pages, so the bare name leads to pages/clip.amc. One movie of that name
        // exists elsewhere in the site, and the text names it.
        QTest::newRow("no file, one of its name elsewhere") << "<object data=clip.amc"
                + rest << "clip.amc" << int(fkLink) << "leads to no file: pages/clip.amc; there is movies/clip.amc";
        // The first step up from pages reaches the root and the other two go above it. They are
        // dropped, which leaves gone.amc at the root, and the text says that the link climbs too
        // far.
        QTest::newRow("no file, climbing above the root")
            << "<object data=../../../gone.amc" + rest << "../../../gone.amc" << int(fkLink)
            << "no file: gone.amc (the link climbs above the site's root)";
        QTest::newRow("a folder") << "<object data=../movies/ type=application/x-mpeg" + rest << "../movies/"
                                  << int(fkLink) << "not a regular file: movies/";
        QTest::newRow("no web link") << "<object data=\"file:///site/movies/clip.amc\"" + rest << "file:" << int(fkLink)
                                     << "not a web link (file:)";
        // An empty value has a place too, right after its opening quote.
        QTest::newRow("empty link") << "<object data=\"\" type=application/x-mpeg" + rest << "\"|\" type" << int(fkLink)
                                    << "the link is empty";
        // There is no attribute to point at, so the place is the start of the object tag.
        QTest::newRow("no data") << "<object type=application/x-mpeg" + rest << "<object" << int(fkLink)
                                 << "no data link";
        // The check is given no address for the site, so it cannot tell whether this host is the
        // site itself.
        QTest::newRow("another site") << "<object data=http://other.example/clip.amc" + rest
                                      << "http:" << int(fkNotChecked)
                                      << "not checked without the site's address (other.example)";
        QTest::newRow("a movie that is not one") << "<object data=../movies/notes.amc" + rest << "../movies/notes.amc"
                                                 << int(fkMovie) << "the movie cannot be read: not a movie";
        QTest::newRow("a sound no code names") << "<object data=../movies/aac.amc" + rest << "../movies/aac.amc"
                                               << int(fkMovie) << "no disposition code names the movie's sound (AAC)";
        // The standby text and size parameter agree with the file as enlarged by the test, so the
        // size limit is what this row is about. 150000 is over 140 KB whether that is counted as
        // 140000 or as 143360 bytes.
        QTest::newRow("a short stream too large")
            << QByteArray("<object data=../movies/big.amc copyright=yes standby=\"Big (150,000byte)\">"
                          "<param name=title value=Big><param name=size value=150000>"
                          "<param name=disposition value=devdl2q></object>")
            << "devdl2q" << int(fkStream) << "a short stream of a movie larger than 140 KB (150000 bytes)";
        // A value that is neither yes nor no is treated like the wrong one of the two: it does not
        // go with the kind.
        QTest::newRow("kind against copyright")
            << QByteArray("<object data=../movies/clip.amc copyright=maybe standby=\"Clip (20,104byte)\">"
                          "<param name=title value=Clip><param name=size value=20104>"
                          "<param name=disposition value=devdl1q></object>")
            << "maybe" << int(fkDisposition) << "does not go with the disposition's kind (download)";
        QTest::newRow("an unknown disposition")
            << QByteArray("<object data=../movies/clip.amc standby=\"Clip (20,104byte)\"><param name=title value=Clip>"
                          "<param name=size value=20104><param name=disposition value=dl1q></object>")
            << "dl1q" << int(fkDisposition) << "begins with neither devdl1 nor devdl2";
        QTest::newRow("no title param") << QByteArray(
            "<object data=../movies/clip.amc standby=\"Clip (20,104byte)\">"
            "<param name=size value=20104><param name=disposition value=devdl1q></object>")
                                        << "<object" << int(fkMissing) << "no title param";
        QTest::newRow("a blank title") << QByteArray(
            "<object data=../movies/clip.amc standby=\"Clip (20,104byte)\"><param name=title value=\" \">"
            "<param name=size value=20104><param name=disposition value=devdl1q></object>")
                                       << "\"| \"" << int(fkMissing) << "the title is blank";
        // The value is not empty, but nothing except a blank stands before its size.
        QTest::newRow("a blank standby text")
            << QByteArray("<object data=../movies/clip.amc standby=\" (20,104byte)\"><param name=title value=Clip>"
                          "<param name=size value=20104><param name=disposition value=devdl1q></object>")
            << "\"| (20" << int(fkMissing) << "the standby text is blank";
        // The page is not read any further, but the finding still has a place, the meta tag that
        // names the encoding.
        QTest::newRow("an encoding not read")
            << QByteArray("<meta charset=iso-2022-jp><object data=../movies/clip.amc" + rest) << "<meta" << int(fkPage)
            << "the page's encoding iso-2022-jp is not read";
        // The length is given because the data holds zero bytes, at the first of which a
        // conversion from a plain C string would stop. The finding is for the whole page, so the
        // needle is empty.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR<object data=a.amc>", 29) << ""
                                << int(fkPage) << "not a text page";
    }

    void eachKind()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, needle);
        QFETCH(int, kind);
        QFETCH(QString, text);
        TSiteFolder site;
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
        site.Movie(QStringLiteral("movies/notes.amc"), QStringLiteral("notes.amc"));
        site.Movie(QStringLiteral("movies/aac.amc"), QStringLiteral("video-aac.amc"));
        site.Movie(QStringLiteral("movies/big.amc"), QStringLiteral("video-qcelp.amc"));
        // Grows a copy of a small movie by writing no new movie data; it must still be readable as
        // a movie for the size limit to be reached.
        QFile big(site.Path(QStringLiteral("movies/big.amc")));
        QVERIFY(big.resize(150000));
        site.Write(QStringLiteral("pages/index.html"), page);
        const auto check = Checked(site);
        // Other kinds are left out because a row may cause them as well: the values in its tag
        // need not fit the movie it links to. Of the kind asked for there must be exactly one.
        QList<TFinding> ofKind;
        for (const TFinding& f : check->Findings())
            if (f.Kind == kind)
                ofKind << f;
        // On failure the message lists all findings, those of other kinds included.
        QVERIFY2(ofKind.size() == 1, qPrintable(Findings(*check).join(QLatin1Char('\n'))));
        const TFinding& f = ofKind.first();
        QCOMPARE(f.Page, QStringLiteral("pages/index.html"));
        const QString place = needle.isEmpty() ? QString()
                                               : PlaceOf(page, QString(needle).remove(QLatin1Char('|')).toLatin1(), 0,
                                                         int(qMax(qsizetype(0), needle.indexOf(QLatin1Char('|')))));
        // A finding without a line gives an empty string, which equals the empty place of a row
        // without a needle.
        QCOMPARE(f.Line ? QStringLiteral("%1:%2").arg(f.Line).arg(f.Column) : QString(), place);
        QVERIFY2(f.English.contains(text), qPrintable(f.English));
        QVERIFY(!f.Japanese.isEmpty());
        // Information alone does not fail a check.
        if (IsInformation(TFindingKind(kind)))
            QCOMPARE(check->Summary().Open, 0);
    }

    // A page moved a folder deeper loses its links; each finding names the movie it meant.
    void movedPage()
    {
        TSiteFolder site;
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
        site.Movie(QStringLiteral("movies/song.amc"), QStringLiteral("mp3-only.amc"));
        // A second movie of the same name makes it impossible to tell which one the page meant.
        site.Movie(QStringLiteral("old/song.amc"), QStringLiteral("mp3-only.amc"));
        const QByteArray page = SjisHead + MadeTag("../movies/clip.amc", "Clip", ClipSize, false, TVoice::vcQcelp)
            + MadeTag("../movies/song.amc", "Song", SongSize, true, TVoice::vcMp3) + Tail;
        // One folder deeper, ../movies leads to pages/movies, which does not exist.
        site.Write(QStringLiteral("pages/2024/index.html"), page);
        const auto check = Checked(site);
        QCOMPARE(Findings(*check),
                 QStringList({At("pages/2024/index.html", PlaceOf(page, "../movies/clip.amc"), fkLink),
                              At("pages/2024/index.html", PlaceOf(page, "../movies/song.amc"), fkLink)}));
        // The proposal is the movie's path from the site's root, not a link written from the page.
        QCOMPARE(check->Findings()[0].ShouldBe, QStringLiteral("movies/clip.amc"));
        QVERIFY(
            check->Findings()[0].English.endsWith(QStringLiteral("pages/movies/clip.amc; there is movies/clip.amc")));
        // Two movies of the name: none is named.
        QCOMPARE(check->Findings()[1].ShouldBe, QString());
        // Even a link with one clear candidate is only reported; repair does not rewrite links.
        QVERIFY(check->PagesToRepair().isEmpty());
    }

    // With --orphans, the movies no page checked links to, for information.
    void orphans()
    {
        TSiteFolder site;
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
        site.Movie(QStringLiteral("movies/song.amc"), QStringLiteral("mp3-only.amc"));
        site.Write(QStringLiteral("index.html"), MadeTag("movies/clip.amc", "Clip", ClipSize, false, TVoice::vcQcelp));
        TCheckOptions options;
        options.Orphans = true;
        const auto check = Checked(site, options);
        // The finding carries the movie's path where others carry a page's, and has no place.
        QCOMPARE(Findings(*check), QStringList{QStringLiteral("movies/song.amc unlinked movie")});
        QCOMPARE(check->Summary().Open, 0);
    }

    // What lies in the site that no check can read is told as such: the folder, the link, the
    // page that is no file; pages over the size limit are not read.
    void pagesAndFolders()
    {
        TSiteFolder site;
        // 5000 bytes against the limit of 4000 set below.
        site.Write(QStringLiteral("big.html"), QByteArray(5000, 'x'));
        site.Write(QStringLiteral("sub/ok.html"), "<p>");
#ifdef Q_OS_UNIX
        // This link points to itself, so opening it fails.
        QVERIFY(::symlink("loop.html", site.Path(QStringLiteral("loop.html")).toLocal8Bit()) == 0);
        // This link leads back to the folder above. Following it would come round to the same
        // pages again without end.
        QVERIFY(::symlink("..", site.Path(QStringLiteral("sub/up")).toLocal8Bit()) == 0);
        // Opening a pipe for reading normally waits for a writer. A check that opened the page
        // before looking at what sort of file it is would hang here.
        QVERIFY(::mkfifo(site.Path(QStringLiteral("fifo.html")).toLocal8Bit(), 0644) == 0);
#endif
        TCheckOptions options;
        options.Limits.MaxPageBytes = 4000;
        const auto check = Checked(site, options);
        QStringList expected{QStringLiteral("big.html page")};
#ifdef Q_OS_UNIX
        expected << QStringLiteral("fifo.html page") << QStringLiteral("loop.html page");
#endif
        QCOMPARE(Findings(*check), expected);
        // Only sub/ok.html counts: a page that was reported as unread is not among the pages, and
        // the link back up adds no second one.
        QCOMPARE(check->Summary().Pages, 1);
        QVERIFY(check->Findings()[0].English.contains(
            QStringLiteral("too large to check (5000 bytes; the limit is 4000)")));
    }

    // A page is rewritten only as it was read and where it is the site's own: one that changed
    // since, or has another hard link, or is a link to a file outside the site, is left as it is.
    // A link to a page inside the site has its target repaired; mode and owner stay.
    void repairsLeaveWhatTheyShould()
    {
        TSiteFolder site;
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
        TSiteFolder outside;
        // Both sizes are wrong for the movie and the codes are right, so each page has two
        // findings to repair.
        const QByteArray page = MadeTag("../movies/clip.amc", "Clip", 1234, false, TVoice::vcQcelp);
        const QByteArray repaired = Replaced(page, {{"1,234", "20,104"}, {"\"1234\"", "\"20104\""}});
        for (const char* name : {"changed", "linked", "target", "plain"})
            site.Write(QStringLiteral("pages/%1.html").arg(QLatin1String(name)), page);
        outside.Write(QStringLiteral("outside.html"), page);
#ifdef Q_OS_UNIX
        // The second name does not end like a page, so it is not checked itself; it just raises
        // the file's link count. Replacing the file under one name would leave the other with the
        // old bytes.
        QVERIFY(::link(site.Path(QStringLiteral("pages/linked.html")).toLocal8Bit(),
                       site.Path(QStringLiteral("other-name.htm.bak")).toLocal8Bit())
                == 0);
        QVERIFY(::symlink("target.html", site.Path(QStringLiteral("pages/symlink.html")).toLocal8Bit()) == 0);
        QVERIFY(::symlink(outside.Path(QStringLiteral("outside.html")).toLocal8Bit(),
                          site.Path(QStringLiteral("pages/out.html")).toLocal8Bit())
                == 0);
        // A mode that a newly created file would not usually have, so losing it in the repair
        // would show.
        QVERIFY(::chmod(site.Path(QStringLiteral("pages/plain.html")).toLocal8Bit(), 0640) == 0);
        // Giving a file to another owner takes root's rights, so the owner is tested only when the
        // test runs as root.
        const bool root = ::geteuid() == 0;
        if (root)
            QVERIFY(::chown(site.Path(QStringLiteral("pages/plain.html")).toLocal8Bit(), 12345, 23456) == 0);
#endif
        const auto check = Checked(site);
        // The edit comes after the check has read the page and before the repair. It only adds to
        // the end, so the wrong sizes are still where they were found; the page must be refused
        // all the same.
        const QByteArray edited = page + "<!-- edited -->";
        site.Write(QStringLiteral("pages/changed.html"), edited);
        RepairAll(*check);
        // A page left alone has two such findings, but the map keeps one entry per page, so its
        // size below counts pages.
        QMap<QString, QString> left;
        for (const TFinding& f : check->Findings())
            if (f.Repair == TFinding::rpLeft)
                left[f.Page] = f.RepairEnglish;
        QCOMPARE(left.value(QStringLiteral("pages/changed.html")),
                 QStringLiteral("the page changed after it was read; left as it is"));
        QCOMPARE(site.Read(QStringLiteral("pages/changed.html")), edited);
        QCOMPARE(site.Read(QStringLiteral("pages/plain.html")), repaired);
        QCOMPARE(site.Read(QStringLiteral("pages/target.html")), repaired);
#ifdef Q_OS_UNIX
        QCOMPARE(left.value(QStringLiteral("pages/linked.html")),
                 QStringLiteral("the page has other hard links; left as it is"));
        QCOMPARE(site.Read(QStringLiteral("pages/linked.html")), page);
        QCOMPARE(left.value(QStringLiteral("pages/out.html")),
                 QStringLiteral("the page links to a file outside the site; left as it is"));
        QCOMPARE(outside.Read(QStringLiteral("outside.html")), page);
        // The link repaired at its target stays a link; the file is checked once, under its
        // first name.
        QVERIFY(QFileInfo(site.Path(QStringLiteral("pages/symlink.html"))).isSymLink());
        // In name order symlink.html comes before target.html, so the file is listed under the
        // link's name.
        QVERIFY(!check->Pages().contains(QStringLiteral("pages/target.html")));
        struct stat st;
        QVERIFY(::stat(site.Path(QStringLiteral("pages/plain.html")).toLocal8Bit(), &st) == 0);
        // The mask drops the file type and keeps the permission bits.
        QCOMPARE(int(st.st_mode & 07777), 0640);
        if (root) {
            QCOMPARE(int(st.st_uid), 12345);
            QCOMPARE(int(st.st_gid), 23456);
        }
        // The changed page, the one with a second hard link and the one leading outside. Without
        // the Unix links only the changed page remains.
        QCOMPARE(left.size(), 3);
#else
        QCOMPARE(left.size(), 1);
#endif
        // No temporary file of ours is left.
        QCOMPARE(QDir(site.Path(QStringLiteral("pages")))
                     .entryList(QDir::Hidden | QDir::Files)
                     .filter(QStringLiteral(".verandel-")),
                 QStringList());
    }
};

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the test class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSiteCheck)
#include "tst_SiteCheck.moc"

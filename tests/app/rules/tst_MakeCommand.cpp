/*
 * Checks the rules that stand between the make form and the finished tag. CheckInputs() answers
 * with either a TMakePlan or the first TRuleFailure, and the tests for it start from Valid() and
 * then change fields to break or bypass a rule. The rest covers the helpers that propose titles
 * and copy names, make names fit for display, and measure a file and word the reason when that
 * fails. Most tests come in pairs, where the _data() function fills a table and its partner runs
 * once for each row. Only measureFailures() creates real files, in a temporary folder.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app/rules/InputRules.h"
#include "platform/system/NativePath.h"
#include "tests/support/RuleMessages.h"
#include "platform/system/ShownName.h"

using namespace verandel;
using namespace verandel::test;

namespace {

// Inputs that pass every rule on both pages, a short stream of exactly the limit.
TMakeInputs Valid(TMakeMode Page)
{
    TMakeInputs in;
    in.Page = Page;
    // SourceShown and SourcePath differ in letter case, which lets a test tell them apart: the
    // plan's Source and the size message must both carry the SourcePath spelling.
    in.SourceShown = QStringLiteral("/home/u/videos/clip01.amc");
    in.SourcePath = QStringLiteral("/home/u/Videos/Clip01.amc");
    in.CopyName = QStringLiteral("clip01.amc");
    in.HtmlDir = QStringLiteral("/srv/www/html/");
    in.MovieDir = QStringLiteral("/srv/www/movie/");
    // Both sizes sit exactly on the limit, so one more byte is enough to break the rule.
    in.CopySize = {ShortStreamLimit, true};
    in.HtmlDirDirect = QStringLiteral("/srv/www/");
    // The blanks are part of the test data: plans() expects them unescaped in the link, as "My
    // Clips/Clip 2.amc".
    in.MovieFile = QStringLiteral("/srv/www/My Clips/Clip 2.amc");
    in.DirectSize = {ShortStreamLimit, true};
    in.Title = QStringLiteral("テスト");
    in.Standby = QStringLiteral("見てね");
    // The size limit applies to this kind; with dkDownload a far larger file passes.
    in.DataKind = TDataKind::dkShortStream;
    return in;
}

using TChange = std::function<void(TMakeInputs&)>;

} // namespace

// Test columns carry their values through Qt's meta-type system, so each of these types must be
// declared to it, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TMakeMode)
Q_DECLARE_METATYPE(TChange)
Q_DECLARE_METATYPE(TInputControl)
Q_DECLARE_METATYPE(TMessageKind)

class TestMakeCommand : public QObject {
    Q_OBJECT

private slots:
    // The first rule broken decides the message and the control that takes the focus.
    void rules_data()
    {
        QTest::addColumn<TMakeMode>("page");
        // Holds a function that spoils a valid set of inputs; rules() applies it to the set for
        // the row's page.
        QTest::addColumn<TChange>("change");
        QTest::addColumn<TMessageKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<TInputControl>("focus");
        const auto info = TMessageKind::Information;
        // The rule looks at the shown text. SourcePath is still filled here, and the source counts
        // as missing all the same.
        QTest::newRow("source missing") << mmCopy << TChange([](TMakeInputs& I) { I.SourceShown.clear(); }) << info
                                        << SourceMissing << TInputControl::SourceButton;
        // Two rules are broken at once, which fixes their order: the source is checked before the
        // copy name.
        QTest::newRow("source and copy name missing: the source speaks") << mmCopy << TChange([](TMakeInputs& I) {
            I.SourceShown.clear();
            I.CopyName.clear();
        }) << info << SourceMissing << TInputControl::SourceButton;
        // A copy name is refused when it is blank, contains "/" or "\", consists of dots, or has
        // nothing but blanks before its extension. The backslash is refused although rules()
        // passes "/" as the separator. The lambda keeps only the pointer, which stays valid
        // because string literals live as long as the program.
        for (const char* name : {"  \t", "../x.amc", "a\\x.amc", "..", " . ", ".amc", " .amc"})
            QTest::addRow("copy name \"%s\"", name)
                << mmCopy << TChange([name](TMakeInputs& I) { I.CopyName = QString::fromLatin1(name); }) << info
                << CopyNameMissing << TInputControl::CopyName;
        QTest::newRow("page folder") << mmCopy << TChange([](TMakeInputs& I) { I.HtmlDir.clear(); }) << info
                                     << HtmlFolderMissing << TInputControl::HtmlButton;
        QTest::newRow("movie folder") << mmCopy << TChange([](TMakeInputs& I) { I.MovieDir.clear(); }) << info
                                      << MovieFolderMissing << TInputControl::MovieFolderButton;
        QTest::newRow("direct page folder") << mmDirect << TChange([](TMakeInputs& I) { I.HtmlDirDirect.clear(); })
                                            << info << HtmlFolderMissing << TInputControl::HtmlButtonDirect;
        QTest::newRow("direct movie file") << mmDirect << TChange([](TMakeInputs& I) { I.MovieFile.clear(); }) << info
                                           << MovieFileMissing << TInputControl::MovieFileButton;
        // Only Known is cleared and no failure is named, so the message is the bare SizeUnknown
        // without a reason below it. This is an error, unlike an empty field, and the focus goes
        // to the button of the file that the page uses.
        QTest::newRow("copy page size unknown") << mmCopy << TChange([](TMakeInputs& I) { I.CopySize.Known = false; })
                                                << TMessageKind::Error << SizeUnknown << TInputControl::SourceButton;
        QTest::newRow("direct page size unknown")
            << mmDirect << TChange([](TMakeInputs& I) { I.DirectSize.Known = false; }) << TMessageKind::Error
            << SizeUnknown << TInputControl::MovieFileButton;
        // A title made of a blank counts as missing, just like an empty one.
        QTest::newRow("title blank") << mmCopy << TChange([](TMakeInputs& I) { I.Title = QStringLiteral(" "); }) << info
                                     << TitleMissing << TInputControl::Title;
        QTest::newRow("standby blank") << mmDirect << TChange([](TMakeInputs& I) { I.Standby.clear(); }) << info
                                       << StandbyMissing << TInputControl::Standby;
        // The limit itself is allowed, as the unchanged inputs show; one byte more is refused. No
        // control takes the focus.
        QTest::newRow("stream one byte over")
            << mmCopy << TChange([](TMakeInputs& I) { I.CopySize.Size = ShortStreamLimit + 1; }) << info
            << StreamTooLarge << TInputControl::None;
        // Both the size rule and the picture and sound rule are broken here, and the size must
        // speak first.
        QTest::newRow("stream too large before no picture, no sound") << mmDirect << TChange([](TMakeInputs& I) {
            I.DirectSize.Size = ShortStreamLimit + 1;
            I.NoPicture = true;
            I.Voice = TVoice::vcNone;
        }) << info << StreamTooLarge << TInputControl::None;
        // Only the combination is refused: plans() accepts NoPicture together with an MP3 sound.
        QTest::newRow("neither picture nor sound") << mmCopy << TChange([](TMakeInputs& I) {
            I.NoPicture = true;
            I.Voice = TVoice::vcNone;
        }) << info << NeitherPictureNorSound << TInputControl::Voice;
        // "é" has no code in CP932, the encoding of the tag's bytes. The message is the same for
        // each field, so only the focus tells the user which one to change.
        QTest::newRow("title outside CP932")
            << mmCopy << TChange([](TMakeInputs& I) { I.Title = QStringLiteral("café"); }) << info << NotSjis
            << TInputControl::Title;
        QTest::newRow("movie folder outside CP932")
            << mmCopy << TChange([](TMakeInputs& I) { I.MovieDir = QStringLiteral("/tmp/é/"); }) << info << NotSjis
            << TInputControl::MovieFolderButton;
        QTest::newRow("direct file outside CP932")
            << mmDirect << TChange([](TMakeInputs& I) { I.MovieFile = QStringLiteral("/tmp/é.amc"); }) << info
            << NotSjis << TInputControl::MovieFileButton;
        // The reason below the first line, naming the file as chosen.
        QTest::newRow("copy page source is a folder")
            << mmCopy << TChange([](TMakeInputs& I) { I.CopySize = TPageSize(TSizeFailure::sfFolder); })
            << TMessageKind::Error << SizeUnknownBox(IsAFolder(QStringLiteral("/home/u/Videos/Clip01.amc")))
            << TInputControl::SourceButton;
        // The message names the path of the page in use: MovieFile here, SourcePath on the copy
        // page, where SourceShown would give another spelling.
        QTest::newRow("direct page movie missing")
            << mmDirect << TChange([](TMakeInputs& I) { I.DirectSize = TPageSize(TSizeFailure::sfMissing); })
            << TMessageKind::Error << SizeUnknownBox(NoSuchFile(QStringLiteral("/srv/www/My Clips/Clip 2.amc")))
            << TInputControl::MovieFileButton;
        // No relative link leads from drive C: to drive D:. The drives are recognised even though
        // rules() passes "/" as the separator.
        QTest::newRow("other drive") << mmDirect << TChange([](TMakeInputs& I) {
            I.HtmlDirDirect = QStringLiteral("C:\\web\\");
            I.MovieFile = QStringLiteral("D:\\clip.amc");
        }) << info << OtherDrive << TInputControl::HtmlButtonDirect;
    }
    void rules()
    {
        QFETCH(TMakeMode, page);
        QFETCH(TChange, change);
        QFETCH(TMessageKind, kind);
        QFETCH(QString, message);
        QFETCH(TInputControl, focus);
        TMakeInputs in = Valid(page);
        // The untouched inputs must pass first; otherwise a failure below could come from Valid()
        // and not from the change.
        QVERIFY(std::holds_alternative<TMakePlan>(CheckInputs(in, QLatin1Char('/'))));
        change(in);
        const auto answer = CheckInputs(in, QLatin1Char('/'));
        // QVERIFY leaves the function when it fails, so std::get is not reached with a plan, where
        // it would throw.
        QVERIFY(std::holds_alternative<TRuleFailure>(answer));
        const auto& failure = std::get<TRuleFailure>(answer);
        QCOMPARE(failure.Message, message);
        QCOMPARE(failure.Kind, kind);
        QCOMPARE(failure.Focus, focus);
    }

    // Each page looks at its own fields only; a download has no size limit.
    void otherPagesFieldsDoNotMatter()
    {
        // All the fields of the copy page that are cleared here would each break a rule on that
        // page.
        TMakeInputs direct = Valid(mmDirect);
        direct.SourceShown.clear();
        direct.CopyName.clear();
        direct.HtmlDir.clear();
        direct.CopySize.Known = false;
        QVERIFY(std::holds_alternative<TMakePlan>(CheckInputs(direct, QLatin1Char('/'))));
        TMakeInputs copy = Valid(mmCopy);
        copy.HtmlDirDirect.clear();
        copy.MovieFile.clear();
        // As a short stream this size would be refused. 2147483647 is also the largest size that
        // the measuring accepts, as the too-large message in measureFailures() states.
        copy.DataKind = TDataKind::dkDownload;
        copy.CopySize.Size = 2147483647;
        QVERIFY(std::holds_alternative<TMakePlan>(CheckInputs(copy, QLatin1Char('/'))));
    }

    // Shows what accepted inputs turn into: whether to copy, from where to where, and the request
    // with its link relative to the page folder and its text already encoded.
    void plans()
    {
        const auto copy = std::get<TMakePlan>(CheckInputs(Valid(mmCopy), QLatin1Char('/')));
        QVERIFY(copy.Copy);
        QCOMPARE(copy.Source, QStringLiteral("/home/u/Videos/Clip01.amc"));
        // The destination is the movie folder joined with the copy name, so the file's own name,
        // Clip01.amc, does not appear in it.
        QCOMPARE(copy.Destination, QStringLiteral("/srv/www/movie/clip01.amc"));
        // From /srv/www/html/ the way to /srv/www/movie/ is one step up and then down into movie.
        QCOMPARE(copy.Request.Link, std::string("../movie/clip01.amc"));
        QCOMPARE(copy.Size, ShortStreamLimit);
        QCOMPARE(copy.Request.Size, ShortStreamLimit);
        // The title テスト as CP932, two bytes for each of its three characters.
        QCOMPARE(copy.Request.Title, std::string("\x83\x65\x83\x58\x83\x67"));
        QVERIFY(copy.Request.DataKind == TDataKind::dkShortStream);

        TMakeInputs in = Valid(mmDirect);
        in.NoPicture = true;
        in.Voice = TVoice::vcMp3;
        const auto direct = std::get<TMakePlan>(CheckInputs(in, QLatin1Char('/')));
        QVERIFY(!direct.Copy);
        // The movie lies below the page folder /srv/www/, so the link is simply the rest of its
        // path.
        QCOMPARE(direct.Request.Link, std::string("My Clips/Clip 2.amc"));
        QVERIFY(direct.Request.NoPicture && direct.Request.Voice == TVoice::vcMp3);

        // Windows paths: "\" is the separator there.
        in.HtmlDirDirect = QStringLiteral("C:\\web\\html\\");
        // The folders are split at the separator passed in, but the link is written with "/"
        // because it goes into a web page.
        in.MovieFile = QStringLiteral("C:\\web\\movie\\x.amc");
        QCOMPARE(std::get<TMakePlan>(CheckInputs(in, QLatin1Char('\\'))).Request.Link, std::string("../movie/x.amc"));
    }

    void copyNameOnExit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        // The folder part is cut off at either kind of separator, whatever the platform, and the
        // extension is then replaced by .amc.
        QTest::newRow("windows path") << "C:\\dir\\clip.mp4"
                                      << "clip.amc";
        QTest::newRow("unix path") << "/dir/clip.mp4"
                                   << "clip.amc";
        // A drive prefix is cut off even when no separator follows the colon.
        QTest::newRow("drive only") << "C:clip"
                                    << "clip.amc";
        // Only the part after the last dot counts as the extension, so a.b stays.
        QTest::newRow("several dots") << "a.b.c"
                                      << "a.b.amc";
        QTest::newRow("no extension") << "clip"
                                      << "clip.amc";
        QTest::newRow("3gp") << "movie.3gp"
                             << "movie.amc";
    }
    void copyNameOnExit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QCOMPARE(CopyNameOnExit(typed), name);
    }

    void proposals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("copyName");
        // The fallback copy name is the time that proposals() passes in, 2024-01-31 15:30:00,
        // written as digits without separators. It is used when the title is not plain single-byte
        // text.
        const QString stamp = QStringLiteral("20240131153000.amc");
        QTest::newRow("ascii") << "/m/clip01.amc"
                               << "clip01"
                               << "clip01.amc";
        QTest::newRow("blank inside") << "/m/clip 01.amc"
                                      << "clip 01"
                                      << "clip 01.amc";
        // Half-width katakana is widened for the title. The widened text is double-byte in CP932,
        // so the copy name falls back to the time.
        QTest::newRow("half-width katakana") << "/m/ﾃｽﾄ.amc"
                                             << "テスト" << stamp;
        // One double-byte character is enough for the fallback; the digit does not help.
        QTest::newRow("mixed widths") << "/m/映像1.amc"
                                      << "映像1" << stamp;
        // テ followed by the combining voiced mark U+3099 is composed into the single character デ.
        QTest::newRow("decomposed kana") << QStringLiteral("/m/\u30C6\u3099\u30FC\u30BF.amc") << "データ" << stamp;
        // The title is proposed as it is, although the make rules would refuse it; only the copy
        // name avoids the "é".
        QTest::newRow("outside CP932") << "/m/café.amc"
                                       << "café" << stamp;
        // Control characters are dropped: a title goes into the page's HTML.
        QTest::newRow("terminal controls")
            << QStringLiteral("/m/\x1b]0;OWNED\x07\x1b[31mclip.amc") << "]0;OWNED[31mclip"
            << "]0;OWNED[31mclip.amc";
        // The line feed, DEL, U+009B and the tab vanish without a blank in their place, so "a" and
        // "b" close up.
        QTest::newRow("line break, DEL, C1") << QStringLiteral("/m/a\nb\x7f\u009b映像\t.amc") << "ab映像" << stamp;
        // Nothing is left of the name, so the title is empty, and the copy name still gets a
        // usable value from the time.
        QTest::newRow("controls alone") << QStringLiteral("/m/\r\n.amc") << "" << stamp;
    }
    void proposals()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, copyName);
        // The rows are written with "/"; on Windows the functions under test get backslashes, as
        // they would from the system.
        file = QDir::toNativeSeparators(file);
        QCOMPARE(ProposedTitle(file), title);
        // A fixed time in place of the clock keeps the expected stamp the same in each run.
        const QDateTime now(QDate(2024, 1, 31), QTime(15, 30, 0));
        QCOMPARE(ProposedCopyName(ProposedTitle(file), now), copyName);
    }

    // A name in a message: every control character as a C escape, the rest as it is.
    void shownName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("/m/映像 clip.amc") << QStringLiteral("/m/映像 clip.amc");
        // ESC becomes \e and BEL becomes \a, so a terminal shows the sequence and does not act on
        // it.
        QTest::newRow("terminal title and colour")
            << QStringLiteral("\x1b]0;OWNED\x07\x1b[31mclip.amc") << QStringLiteral("\\e]0;OWNED\\a\\e[31mclip.amc");
        QTest::newRow("C escapes") << QStringLiteral("\b\t\n\v\f\r") << QStringLiteral("\\b\\t\\n\\v\\f\\r");
        // Controls without a letter escape become \x and two lower-case hex digits. The literal is
        // split after \x01 because a hex escape takes in every hex digit that follows: \x01b would
        // be the single character ESC.
        QTest::newRow("others as hex") << QStringLiteral("a\x01"
                                                         "b\x1f\x7f\u0080\u009f")
                                       << QStringLiteral("a\\x01b\\x1f\\x7f\\x80\\x9f");
        // The no-break, zero-width and ideographic spaces are not in the control category, so they
        // pass unchanged.
        QTest::newRow("not controls") << QStringLiteral("\u00a0\u200b\u3000x") << QStringLiteral("\u00a0\u200b\u3000x");
    }
    void shownName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(ShownName(name), shown);
        // WithoutControls() drops the characters that ShownName() writes out.
        for (const QChar c : WithoutControls(name))
            QVERIFY(c.category() != QChar::Other_Control);
        // Every message that names a file names it so.
        const TPageSize missing(TSizeFailure::sfMissing);
        const QString message = SizeFailureText(name, missing);
        QVERIFY(message.contains(shown));
        // The one line break separates the heading from the reason. A line feed inside the name,
        // as in the "C escapes" row, must not add another.
        QCOMPARE(message.count(QLatin1Char('\n')), 1);
        for (const QChar c : message)
            QVERIFY(c.category() != QChar::Other_Control || c == QLatin1Char('\n'));
    }

    void uniqueCopyName()
    {
        const QSet<QString> used{QStringLiteral("clip.amc"), QStringLiteral("clip-2.amc"),
                                 QStringLiteral("20240131153000.amc")};
        QCOMPARE(UniqueCopyName(QStringLiteral("other.amc"), used), QStringLiteral("other.amc"));
        // Names are compared without regard to case, so clip.amc blocks Clip.amc. The number 2 is
        // taken as well, which leaves 3, and the capital letter is kept.
        QCOMPARE(UniqueCopyName(QStringLiteral("Clip.amc"), used), QStringLiteral("Clip-3.amc"));
        QCOMPARE(UniqueCopyName(QStringLiteral("20240131153000.amc"), used), QStringLiteral("20240131153000-2.amc"));
        // The number goes before the last dot, so the extension stays at the end.
        QCOMPARE(UniqueCopyName(QStringLiteral("a.b.amc"), {QStringLiteral("a.b.amc")}), QStringLiteral("a.b-2.amc"));
    }

    void isSingleByteText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("single");
        // Blank or empty text does not count as single-byte text, so such a title can never become
        // a copy name.
        QTest::newRow("blank") << QByteArray(" \t") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("ascii") << QByteArray("clip 01") << true;
        // Half-width kana take one byte each in CP932, so bytes above 0x7F alone do not make a
        // text double-byte.
        QTest::newRow("half-width kana") << QByteArray("\xC3\xBD\xC4") << true;
        QTest::newRow("double-byte") << QByteArray("\x83\x65\x83\x58\x83\x67") << false;
        // The literal is split before the "1" because the escape would otherwise read on as \x9C1.
        QTest::newRow("mixed") << QByteArray("\x89\x66\x91\x9C"
                                             "1")
                               << false;
        QTest::newRow("double-byte after single") << QByteArray("a\x83\x65") << false;
        // A lead byte with nothing after it forms no double-byte character, so the text still
        // counts as single-byte and nothing is read past its end.
        QTest::newRow("lead byte at the end") << QByteArray("a\x83") << true;
    }
    void isSingleByteText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, single);
        QCOMPARE(IsSingleByteText(bytes.toStdString()), single);
    }

    void stripTrailingDelimiter_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("one removed") << "/web/site/"
                                     << "/web/site";
        // One delimiter goes, not all of them: /web// keeps its first trailing slash.
        QTest::newRow("only one") << "/web//"
                                  << "/web/";
        QTest::newRow("none") << "/web"
                              << "/web";
        // The second byte of 表 in CP932 is 0x5C, the code of the backslash. A cut made on bytes
        // would damage the character.
        QTest::newRow("kanji with 0x5C byte") << "/表"
                                              << "/表";
        QTest::newRow("empty") << ""
                               << "";
    }
    void stripTrailingDelimiter()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(StripTrailingDelimiter(QDir::toNativeSeparators(in)), QDir::toNativeSeparators(out));
    }
    // A file whose size cannot be measured says why: missing, a folder, no regular file, not
    // readable, too large for the tag.
    void measureFailures()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString good = QDir::toNativeSeparators(dir.filePath(QStringLiteral("good.amc")));
        QFile file(good);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("12345") == 5);
        // Closing writes out the buffered bytes; until then the size on disk could still be 0 and
        // not 5.
        file.close();
        QCOMPARE(MeasurePageSize(good).Size, 5);
        QVERIFY(MeasurePageSize(good).Known);
        QCOMPARE(MeasurePageSize(good).Failure, TSizeFailure::sfNone);
        QVERIFY(SizeFailureReason(good, MeasurePageSize(good)).isEmpty());

        const QString missing = QDir::toNativeSeparators(dir.filePath(QStringLiteral("nothere.amc")));
        QCOMPARE(MeasurePageSize(missing).Failure, TSizeFailure::sfMissing);
        QVERIFY(!MeasurePageSize(missing).Known);
        QCOMPARE(SizeFailureText(missing, MeasurePageSize(missing)), SizeUnknownBox(NoSuchFile(missing)));

        // The .amc ending does not help: a folder is reported as a folder.
        const QString folder = QDir::toNativeSeparators(dir.filePath(QStringLiteral("folder.amc")));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(MeasurePageSize(folder).Failure, TSizeFailure::sfFolder);
        QCOMPARE(SizeFailureText(folder, MeasurePageSize(folder)), SizeUnknownBox(IsAFolder(folder)));

#ifdef Q_OS_UNIX
        // Opening a FIFO for reading normally waits for a writer, so a measurement that opened the
        // path before looking at its kind would hang here.
        const QString fifo = dir.filePath(QStringLiteral("pipe.amc"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(MeasurePageSize(fifo).Failure, TSizeFailure::sfNotRegular);
        QCOMPARE(SizeFailureReason(fifo, MeasurePageSize(fifo)),
                 QStringLiteral("「%1」は普通のファイルではありません。").arg(fifo));
        // Root reads any file: only another user meets the permission.
        if (::geteuid() != 0) {
            // Takes the read permission away for the rest of the test, so the measurements of this
            // file that must succeed come earlier. Below, only its name is used.
            QVERIFY(QFile::setPermissions(good, QFileDevice::WriteOwner));
            QCOMPARE(MeasurePageSize(good).Failure, TSizeFailure::sfNoPermission);
            QCOMPARE(SizeFailureReason(good, MeasurePageSize(good)),
                     QStringLiteral("「%1」を読む権限がありません。").arg(good));
        }
#endif
        // The other reasons, as the system words them.
        QCOMPARE(SizeFailureReason(good, TPageSize(TSizeFailure::sfNoPermission)),
                 QStringLiteral("「%1」を読む権限がありません。").arg(good));
        // This failure carries the system's own words, which follow the colon unchanged.
        QCOMPARE(SizeFailureReason(good, TPageSize(TSizeFailure::sfUnreadable, QStringLiteral("Device busy"))),
                 QStringLiteral("「%1」を開けません: Device busy").arg(good));
#ifdef Q_OS_UNIX
        // More bytes than the tag can state: a sparse file of 2^31 bytes.
        const QString large = QDir::toNativeSeparators(dir.filePath(QStringLiteral("large.amc")));
        QFile big(large);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 2^31 is 2147483648, one more than the largest size allowed. The shift is done in 64 bits
        // because the value does not fit a 32-bit int. Where the file system refuses such a file,
        // the test is skipped from here on.
        if (!big.resize(qint64(1) << 31))
            QSKIP("no file of 2 GiB here");
        big.close();
        QCOMPARE(MeasurePageSize(large).Failure, TSizeFailure::sfTooLarge);
        QCOMPARE(SizeFailureReason(large, MeasurePageSize(large)),
                 QStringLiteral("「%1」は大きすぎます（2,147,483,647 byte まで）。").arg(large));
        QFile::remove(large);
#endif
    }

    void lowerCaseRule()
    {
        // Only the letters A to Z are lowered. Full-width letters and Ä stay as they are, so the
        // result does not depend on a locale or on Unicode case tables.
        QCOMPARE(LowerCaseRule(QStringLiteral("C:\\Movies\\Clip01.AMC")), QStringLiteral("c:\\movies\\clip01.amc"));
        QCOMPARE(LowerCaseRule(QStringLiteral("ＡＢＣ ﾃｽﾄ Ä")), QStringLiteral("ＡＢＣ ﾃｽﾄ Ä"));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The .moc file
// has to be included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestMakeCommand)
#include "tst_MakeCommand.moc"

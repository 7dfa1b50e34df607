/*
 * Carries out verandel check from the argument list to the exit status. The arguments become
 * TCheckOptions first, and a usage error ends the run before a page is read. One TSiteCheck then
 * holds the state of the run: it takes in the pages, then the movies, and concludes before its
 * findings go to standard output. With --fix the repairs follow, and the summary on standard error
 * comes last so that it can count them. A failed write to standard output is remembered and
 * decides whether repairs start and how the run ends.
 */
#include "app/cli/CheckCli.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include "app/check/SiteCheck.h"
#include "app/check/SiteFiles.h"
#include "app/cli/CommandParts.h"
#include "platform/movie/MovieProbe.h"
#include "platform/system/Console.h"
#include "platform/system/Sjis.h"

namespace verandel {

namespace {

// The options below carry no descriptions of their own, so a new or changed option has to be
// described here by hand, in both languages.
const char16_t HelpText[] = uR"(使い方: verandel check [オプション] [パス...]
Usage:  verandel check [options] [PATH...]

check はサイトのページ (.htm .html .shtml .xhtml) にある ezmovie の object タグを
動画と照らし合わせ、見つけたことを一行ずつ「ページ:行:桁: 内容」の形で標準出力に
書きます。パスはサイトのフォルダかページで、ないときはサイトのルートを調べます。
check reads every page under the folders or the pages given (the site's root
when none is), finds each object tag that offers an ezmovie movie and writes
what is wrong with it, one finding a line, as "page:line:column: finding":
links to no file, sizes that are not the movie's, a disposition that
contradicts the movie, missing params. Pages are named below the site's root,
columns counted in bytes. It reads no settings file.

オプション / Options:
      --fix             直せるもの (サイズ、disposition の記号、copyright) を直す
                        repair what can be known: the sizes, the disposition's
                        codes and the copyright that goes with its kind
      --site-root DIR   サイトのルート (既定: 指定のフォルダが一つならそれ、
                        ほかは現在のフォルダ)
                        the site's root (default: the one folder given, else
                        the current folder)
      --site-address URL
                        サイトのアドレス (https://example.jp/~user/)。完全な
                        アドレスのリンクを確かめる
                        the site's address, to check links written in full
      --encoding cp932|utf-8
                        出力の文字コード。既定はロケールに従う
                        the output's encoding; by default the locale's
      --page-encoding cp932|euc-jp|utf-8
                        文字コードを宣言していないページの文字コード (既定 cp932)
                        the encoding of pages that declare none (default cp932)
      --orphans         どのページもリンクしていない動画も知らせる (情報)
                        also name the movies no page checked links to
  -h, --help            この説明 / this help

最後の行に、読んだページ数、タグ数、種類ごとの件数を標準エラーに出します。
--fix は直すたびにその行を書きます。直すのは、ページが読んだときのままで、
別の名前 (ハードリンク) がないときだけで、一時ファイルを書いてから置き換えます。
The last line on standard error counts the pages read, the tags and the
findings by kind. --fix writes a line for each repair as it makes it; a page
is rewritten through a temporary file beside it, keeping its mode and owner,
and only while it is as it was read and has no other hard links.

終了コード / Exit status:
  0  情報のほかに何もない (--fix では直せないものが残っていない)
     nothing but information found (with --fix: nothing left unrepaired)
  1  直すべきものが残っている / a finding remains
  2  使い方の誤り、ルートを読めない / usage error, or a root that cannot be read

例 / Examples:
  verandel check ~/site
  verandel check --site-root ~/site --site-address https://example.jp/ --fix ~/site/pages
)";

struct TCheckSwitches {
    QCommandLineOption Fix{QStringLiteral("fix")};
    QCommandLineOption Root{QStringLiteral("site-root"), QString(), QStringLiteral("DIR")};
    QCommandLineOption Address{QStringLiteral("site-address"), QString(), QStringLiteral("URL")};
    QCommandLineOption Encoding{QStringLiteral("encoding"), QString(), QStringLiteral("NAME")};
    QCommandLineOption PageEncoding{QStringLiteral("page-encoding"), QString(), QStringLiteral("NAME")};
    QCommandLineOption Orphans{QStringLiteral("orphans")};
    QCommandLineOption Help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};

    // An option missing from this list is unknown to the parser, and a command line that uses it
    // fails to parse.
    void AddTo(QCommandLineParser& Parser) const
    {
        Parser.addOptions({Fix, Root, Address, Encoding, PageEncoding, Orphans, Help});
    }
};

QString UsageText(const QString& Japanese, const QString& English)
{
    return Japanese + QStringLiteral(" / ") + English;
}

int Usage(const QString& Japanese, const QString& English)
{
    return UsageError(QStringLiteral("check"), UsageText(Japanese, English));
}

// A path as Qt names it: absolute, clean, "/" separators.
QString Clean(const QString& Path)
{
    // Works on the text of the path alone: in /home/a, "site/../site/x/" becomes "/home/a/site/x",
    // and symbolic links stay unresolved. ReadOptions compares the results as strings, so both the
    // root and the paths have to pass through here.
    return QDir::cleanPath(QDir::current().absoluteFilePath(Path));
}

// The root, the paths below it and the rest of what the check is asked; a usage error's status
// where something is wrong.
std::optional<int> ReadOptions(const QCommandLineParser& Parser, const TCheckSwitches& Switches, TCheckOptions& Options)
{
    const QStringList given = Parser.positionalArguments();
    // exists() follows a link and is false when its target is missing; isSymLink lets such a link
    // through, so only a name that is not there at all is a usage error.
    for (const QString& path : given)
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return Usage(QStringLiteral("ファイルもフォルダもありません: ") + path,
                         QStringLiteral("no such file or folder: ") + path);
    QString root;
    // --site-root wins, then a single folder given, then the current folder. "check site" takes
    // site as the root; "check site/a site/b" takes the current folder, and so does a single page.
    if (Parser.isSet(Switches.Root))
        root = Parser.value(Switches.Root);
    else if (given.size() == 1 && QFileInfo(given.first()).isDir())
        root = given.first();
    else
        root = QStringLiteral(".");
    if (!QFileInfo(root).isDir())
        return Usage(QStringLiteral("サイトのルートがフォルダではありません: ") + root,
                     QStringLiteral("the site's root is no folder: ") + root);
    if (!QFileInfo(root).isReadable() || !QFileInfo(root).isExecutable())
        return Usage(QStringLiteral("サイトのルートを読めません: ") + root,
                     QStringLiteral("the site's root cannot be read: ") + root);
    Options.Root = Clean(root);
    for (const QString& path : given) {
        const QString clean = Clean(path);
        // Both values go into one arg call, which fills the places in a single pass, so a "%2" in
        // the root's own name is left alone.
        if (!PathBelow(clean, Options.Root))
            return Usage(QStringLiteral("サイトのルート %1 の外にあります: %2").arg(root, path),
                         QStringLiteral("outside the site's root %1: %2").arg(root, path));
        // The root itself is not listed: "check site" leaves Paths empty, the same request as
        // naming no path with that root.
        if (clean != Options.Root)
            Options.Paths << clean;
    }
    if (Parser.isSet(Switches.Address)) {
        // As verandel make words it; a blank address is none.
        const QString given = Parser.value(Switches.Address);
        QString japanese, english;
        Options.Address = SiteUrlOf(given, &japanese, &english);
        // No address and no message means a blank one, which passes; only a message makes it a
        // usage error.
        if (!Options.Address && !japanese.isEmpty())
            return Usage(QStringLiteral("%1: %2").arg(japanese, ShownName(given)), english);
    }
    if (Parser.isSet(Switches.PageEncoding)) {
        const auto choice = Choice(Parser.value(Switches.PageEncoding), {"cp932", "euc-jp", "utf-8"});
        if (!choice)
            return Usage(QStringLiteral("--page-encoding は cp932、euc-jp、utf-8 のどれかです"),
                         QStringLiteral("--page-encoding takes cp932, euc-jp or utf-8"));
        // Choice gives the position in the list above, so the order there and the cases here
        // belong together: 0 is cp932, 1 euc-jp, 2 utf-8. Without the option PageCharset keeps the
        // value it began with.
        Options.PageCharset = *choice == 0 ? TCharset::csShiftJis : *choice == 1 ? TCharset::csEucJp : TCharset::csUtf8;
    }
    Options.Orphans = Parser.isSet(Switches.Orphans);
    return std::nullopt;
}

// Lines to standard output in the chosen encoding; false once they cannot be written.
class TOutput {
public:
    explicit TOutput(bool Utf8) : FUtf8(Utf8) { }

    bool Line(const QString& Text)
    {
        // The first failure is final: later lines are dropped, so the output does not go on after
        // a gap.
        if (FFailed)
            return false;
        const QString line = Text + QLatin1Char('\n');
        QByteArray bytes;
        if (FUtf8) {
            bytes = line.toUtf8();
        } else {
            // What CP932 cannot hold shows as "?".
            for (const QChar c : line) {
                // Converted one UTF-16 unit at a time, so that a character without a CP932 form
                // costs itself and not the whole line; one outside the basic plane is tried as its
                // two halves.
                const auto sjis = ToSjis(QString(c));
                bytes += sjis ? QByteArray(sjis->data(), qsizetype(sjis->size())) : QByteArray("?");
            }
        }
        FFailed = !WriteBytes(TStdStream::Out, bytes);
        return !FFailed;
    }
    bool Failed() const { return FFailed; }

private:
    bool FUtf8;
    bool FFailed = false;
};

QString Place(const TFinding& Finding)
{
    QString place = ShownName(Finding.Page);
    if (Finding.Line > 0)
        place += QStringLiteral(":%1:%2").arg(Finding.Line).arg(Finding.Column);
    return place;
}

QString RepairLine(const TFinding& Finding)
{
    // Whatever is not rpDone is worded as not repaired, so this is for findings a repair has been
    // tried on. %1 and %2 stand twice each, and the one arg call fills them all.
    if (Finding.Repair == TFinding::rpDone)
        return Place(Finding)
            + QStringLiteral(": 修正: %1 → %2 / repaired: %1 → %2").arg(Finding.Found, Finding.ShouldBe);
    return Place(Finding)
        + QStringLiteral(": 修正しません: %1 / not repaired: %2").arg(Finding.RepairJapanese, Finding.RepairEnglish);
}

QString SummaryLine(const TCheckSummary& Summary, bool Fixed)
{
    QStringList japanese, english, infoJapanese, infoEnglish;
    qint64 findings = 0, information = 0;
    // Kinds is indexed by the value of TFindingKind, so the enumeration has to run from 0 to
    // fkCount - 1 without gaps. Kinds with a count of 0 stay out of the lists.
    for (int k = 0; k < fkCount; ++k) {
        const qint64 n = Summary.Kinds[k];
        if (!n)
            continue;
        const auto kind = TFindingKind(k);
        (IsInformation(kind) ? infoJapanese : japanese) << QStringLiteral("%1 %2").arg(KindJapanese(kind)).arg(n);
        (IsInformation(kind) ? infoEnglish : english) << QStringLiteral("%1 %2").arg(KindEnglish(kind)).arg(n);
        (IsInformation(kind) ? information : findings) += n;
    }
    const auto listed = [](const QStringList& Parts, const QString& Separator) {
        return Parts.isEmpty() ? QString() : QStringLiteral(" (") + Parts.join(Separator) + QLatin1Char(')');
    };
    QString ja = QStringLiteral("ページ %1、タグ %2、指摘 %3").arg(Summary.Pages).arg(Summary.Tags).arg(findings)
        + listed(japanese, QStringLiteral("、"));
    QString en = QStringLiteral("pages %1, tags %2, findings %3").arg(Summary.Pages).arg(Summary.Tags).arg(findings)
        + listed(english, QStringLiteral(", "));
    if (information) {
        ja += QStringLiteral("、情報 %1").arg(information) + listed(infoJapanese, QStringLiteral("、"));
        en += QStringLiteral(", information %1").arg(information) + listed(infoEnglish, QStringLiteral(", "));
    }
    // Depends on --fix and not on the counts, so a run that repaired nothing still says "repaired
    // 0".
    if (Fixed) {
        ja += QStringLiteral("、修正 %1、修正しなかったもの %2").arg(Summary.Repaired).arg(Summary.Left);
        en += QStringLiteral(", repaired %1, left %2").arg(Summary.Repaired).arg(Summary.Left);
    }
    return ja + QStringLiteral(" / ") + en + QLatin1Char('\n');
}

} // namespace

// Arguments still begins with the program's name, which QCommandLineParser::parse skips; without
// it the first real argument would be lost.
int RunCheck(const QStringList& Arguments)
{
    QCommandLineParser parser;
    const TCheckSwitches switches;
    switches.AddTo(parser);
    if (!parser.parse(Arguments))
        return ParseFailure(QStringLiteral("check"), parser);
    if (parser.isSet(switches.Help))
        return WriteText(TStdStream::Out, QString::fromUtf16(HelpText)) ? 0 : ExitFailed;
    TCheckOptions options;
    if (const auto status = ReadOptions(parser, switches, options))
        return *status;
    // Both branches give a position in the same list, 0 for cp932 and 1 for utf-8. The locale
    // decides only where the option is absent; an unknown name leaves the optional empty.
    const auto encoding = parser.isSet(switches.Encoding) ? Choice(parser.value(switches.Encoding), {"cp932", "utf-8"})
                                                          : std::optional<int>(UserTextIsUtf8() ? 1 : 0);
    if (!encoding)
        return Usage(QStringLiteral("--encoding は cp932 か utf-8 です"),
                     QStringLiteral("--encoding takes cp932 or utf-8"));
    const bool fix = parser.isSet(switches.Fix);

    const bool progress = IsTerminal(TStdStream::Err);
    // Handed to both reading steps: Step 0 is the pages, another value the movies. It captures by
    // reference, so it must not outlive this function.
    const TCheckProgress shown = [&](int Step, qsizetype Done, qsizetype Total, const QString& Current) {
        if (progress)
            RewriteLine(TStdStream::Err,
                        (Step == 0 ? QStringLiteral("ページ ") : QStringLiteral("動画 "))
                            + ProgressLine(Done, Total, ShownName(QFileInfo(Current).fileName())));
    };
    TSiteCheck check(options);
    // On this thread: the parse needs no stack of its own (HtmlTree), and a thread of Qt's in a
    // command of the console kept the program from ending under Wine.
    ReadSitePages(check, shown);
    TMovieProbe probe;
    ReadSiteMovies(check, probe, shown);
    check.Conclude();
    if (progress)
        RewriteLine(TStdStream::Err, QString());

    TOutput out(*encoding == 1);
    for (const TFinding& finding : check.Findings())
        if (!out.Line(FindingLine(finding)))
            break;
    // No repair starts once the findings could not be written, so pages are not changed without a
    // report. A line lost during the repairs does not stop them; it shows in the exit status
    // below.
    if (fix && !out.Failed())
        for (const QString& page : check.PagesToRepair()) {
            // Repair gives positions in Findings(), and each finding is looked up after it, when
            // RepairLine can tell the outcome.
            for (const qsizetype i : check.Repair(page))
                out.Line(RepairLine(check.Findings()[i]));
        }
    // A reader that went away gets no message, but the status is a failure all the same, and no
    // summary is written.
    if (out.Failed()) {
        if (!ReaderGone())
            WriteText(TStdStream::Err,
                      QStringLiteral("verandel check: 標準出力に書けません / cannot write to standard output\n"));
        return ExitFailed;
    }
    // Taken after the repairs, so the status speaks of what is left: with --fix, a site whose
    // findings were all repaired ends in 0.
    const TCheckSummary summary = check.Summary();
    WriteText(TStdStream::Err, SummaryLine(summary, fix));
    return summary.Open ? ExitFailed : 0;
}

} // namespace verandel

/*
 * Checks a site in phases that build on one another: Walk lists the pages, ReadPage keeps the
 * facts of their movie tags, FollowLinks turns links into files, SetMovie takes in what was read
 * of the movies, and Conclude compares, adds the closing lines and sorts. A page is known by its
 * index, the same in FPageNames and FPages, so neither may be reordered after Walk. FFindings and
 * FFindingPages are parallel lists that must grow and move together. Repair comes last and writes
 * the edits of the concluded findings back to the pages.
 */
#include "app/check/SiteCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <numeric>

#include "app/check/PageText.h"
#include "app/check/SiteFiles.h"
#include "platform/copy/RewriteFile.h"
#include "platform/html/ByteEdits.h"
#include "platform/html/MovieTags.h"
#include "platform/movie/MovieProbe.h"

namespace verandel {

namespace {

// Stands for a page's bytes between reading and repair: ReadPage stores it and Repair compares it,
// so the bytes themselves need not be kept.
QByteArray Digest(const QByteArray& Bytes)
{
    return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256);
}

// Copies nothing: the view holds while Bytes lives and is not modified.
std::string_view View(const QByteArray& Bytes)
{
    return std::string_view(Bytes.constData(), std::size_t(Bytes.size()));
}

// Takes the raw bytes, the decoded text and the places of one attribute out of the page. The facts
// outlive the page's bytes, hence the std::string made from the view. An absent attribute keeps
// its text empty.
TTagValue ValueOf(std::string_view Page, const TAttributeValue& Value, TCharset Charset)
{
    TTagValue v;
    v.Present = Value.Present;
    v.Assigned = Value.Assigned;
    v.Bytes = std::string(Value.In(Page));
    v.Begin = qint64(Value.Begin);
    v.Offset = qint64(Value.Offset);
    if (Value.Present)
        v.Text = AttributeText(Page, Value, Charset);
    return v;
}

// Present here tells of the param itself, not of its value attribute, so a param that lacks the
// attribute counts as present with an empty value.
TTagValue ParamOf(std::string_view Page, const TMovieParam& Param, TCharset Charset)
{
    TTagValue v = ValueOf(Page, Param.Value, Charset);
    v.Present = Param.Present;
    if (Param.Present && !Param.Value.Present) {
        // A param without a value attribute: its value is empty, with no place to repair.
        v.Begin = v.Offset = qint64(Param.Offset);
    }
    // Offset moves to the param, while Begin stays at the value as ValueOf set it.
    if (Param.Present && Param.Value.Present)
        v.Offset = qint64(Param.Offset);
    return v;
}

QString Named(const QStringList& Path)
{
    return Path.join(QLatin1Char('/'));
}

} // namespace

// The root with its symbolic links resolved, since FileAt and Repair compare it with canonical
// paths.
TSiteCheck::TSiteCheck(TCheckOptions Options) : FOptions(std::move(Options))
{
    FCanonicalRoot = QFileInfo(FOptions.Root).canonicalFilePath();
}

// Lists a finding, or just counts it by kind once its page has MaxFindingsPerPage listed. With
// three findings past the limit, Listed stays at the limit and the Unlisted counts grow by three,
// which Conclude turns into one line. Page is -1 for a finding tied to no page index, and the
// limit does not apply to it.
void TSiteCheck::Add(TFinding Finding, qsizetype Page)
{
    if (Page >= 0 && FPages[Page].Listed == MaxFindingsPerPage) {
        ++FPages[Page].Unlisted[Finding.Kind];
        ++FUnlisted[Finding.Kind];
        return;
    }
    if (Page >= 0)
        ++FPages[Page].Listed;
    // Both lists grow in the same step, so that an index into one fits the other.
    FFindings << std::move(Finding);
    FFindingPages << Page;
}

// Fixes the pages to check and their indexes, and sets up the search for movies by name. It must
// come before ReadPage, which relies on FPages having its full size.
void TSiteCheck::Walk(const std::function<bool()>& Cancelled)
{
    TSiteFiles siteFiles = WalkSite(FOptions.Root, Cancelled);
    const QString root = FOptions.Root + QLatin1Char('/');
    // Without given paths the whole site is wanted; otherwise what lies below one of them.
    const auto wanted = [&](const QString& Relative) {
        if (FOptions.Paths.isEmpty())
            return true;
        for (const QString& path : FOptions.Paths)
            if (PathBelow(root + Relative, path))
                return true;
        return false;
    };
    // A file reached by several names (symbolic links) is checked once, under the first.
    QSet<QString> files;
    for (const QString& page : siteFiles.Pages) {
        // The canonical path is the file's identity here; the name the walk gave is what the
        // findings show.
        const QString canonical = QFileInfo(root + page).canonicalFilePath();
        if (wanted(page) && !files.contains(canonical)) {
            files.insert(canonical);
            FPageNames << page;
        }
    }
    // A page given by name is checked whatever its name ends in.
    for (const QString& path : FOptions.Paths) {
        // With the root "/site", root is "/site/" of 6 characters, and "/site/a/b.txt" gives
        // "a/b.txt". This takes for granted that the path begins with the root; the size test
        // below leaves out the root itself.
        const QString relative = path.mid(root.size());
        if (path.size() > root.size() && QFileInfo(path).isFile() && !FPageNames.contains(relative)
            && !files.contains(QFileInfo(path).canonicalFilePath()))
            FPageNames << relative;
    }
    // Sorted before FPages takes over the names, so that an index means the same page in both
    // lists.
    std::sort(FPageNames.begin(), FPageNames.end());
    FPages.resize(FPageNames.size());
    for (qsizetype i = 0; i < FPageNames.size(); ++i)
        FPages[i].Name = FPageNames[i];
    // Problems of the walk have no page index, so they go in with -1 and outside the limit.
    for (TFinding& problem : siteFiles.Problems)
        if (wanted(problem.Page))
            Add(std::move(problem), -1);
    FWalkMovies = siteFiles.Movies;
    for (const QString& movie : FWalkMovies) {
        // Without a slash lastIndexOf gives -1, and mid(0) takes the whole name; "a/b.mov" gives
        // mid(2), "b.mov".
        const QString name = movie.mid(movie.lastIndexOf(QLatin1Char('/')) + 1);
        // The key is folded where file names ignore case, and FollowLink must fold its search the
        // same way. Movies of the same name in different folders are kept side by side, so that
        // FollowLink can tell one match from several.
        FMoviesByName.insert(FileNameCase() == Qt::CaseInsensitive ? name.toLower() : name, movie);
    }
}

// Reads one page and passes its bytes to ReadTags. A page that fails on the way gets one finding
// about the page as a whole and adds no tags, so the later phases pass over it.
void TSiteCheck::ReadPage(qsizetype Index)
{
    const QString& name = FPageNames[Index];
    const TPageBytes page =
        ReadPageBytes(FOptions.Root + QLatin1Char('/') + name, qint64(FOptions.Limits.MaxPageBytes));
    const auto problem = [&](const QString& Japanese, const QString& English) {
        TFinding f = FindingAt(fkPage, -1, Japanese, English);
        f.Page = name;
        Add(f, Index);
    };
    switch (page.Outcome) {
    case TPageBytes::pbRead:
        break;
    case TPageBytes::pbNotRegular:
        problem(QStringLiteral("通常のファイルではありません"), QStringLiteral("not a regular file"));
        return;
    case TPageBytes::pbTooLarge:
        problem(QStringLiteral("ページが大きすぎて確かめられません (%1、上限 %2)")
                    .arg(QLocale::c().toString(page.Size) + QStringLiteral(" byte"),
                         QLocale::c().toString(qint64(FOptions.Limits.MaxPageBytes)) + QStringLiteral(" byte")),
                QStringLiteral("the page is too large to check (%1 bytes; the limit is %2)")
                    .arg(page.Size)
                    .arg(FOptions.Limits.MaxPageBytes));
        return;
    case TPageBytes::pbFailed:
        problem(QStringLiteral("ページを読めません: ") + page.Reason,
                QStringLiteral("the page cannot be read: ") + page.Reason);
        return;
    }
    // Counts pages whose bytes were read, even where they then turn out to be no text or cannot be
    // parsed. Summary reports this number, which can be below that of the pages listed.
    ++FPagesRead;
    // Text in UTF-16 ends here too, as its ASCII characters hold a zero byte: "A" is 41 00.
    if (page.Bytes.contains('\0')) {
        problem(QStringLiteral("テキストのページではありません (NUL のバイトがあります)"),
                QStringLiteral("not a text page (it holds NUL bytes)"));
        return;
    }
    // Taken from the same bytes the tags are read from, since the offsets of later edits count in
    // exactly these.
    FPages[Index].Digest = Digest(page.Bytes);
    ReadTags(Index, page.Bytes);
}

// Parses the page, settles its encoding and stores the facts of its movie tags in FTags. Every
// early return comes before the first tag is stored, so a page that has tags also has its line
// index, which FollowLinks and Conclude use without asking.
void TSiteCheck::ReadTags(qsizetype Index, const QByteArray& Bytes)
{
    const QString& name = FPageNames[Index];
    const std::string_view bytes = View(Bytes);
    const TPageScan scan = ScanPage(bytes, FOptions.Limits);
    TLineIndex lines(bytes);
    const auto problem = [&](qint64 Offset, const QString& Japanese, const QString& English) {
        TFinding f = FindingAt(fkPage, Offset, Japanese, English);
        f.Page = name;
        // An offset of -1 leaves Line at 0, the page as a whole.
        if (Offset >= 0) {
            const TTextPlace place = lines.At(std::size_t(Offset));
            f.Line = qint64(place.Line);
            f.Column = qint64(place.Column);
        }
        Add(f, Index);
    };
    switch (scan.Outcome) {
    case THtmlOutcome::hoParsed:
        break;
    case THtmlOutcome::hoTooLarge:
    case THtmlOutcome::hoOutOfMemory:
        problem(-1, QStringLiteral("ページの構造が複雑すぎて確かめられません (メモリ)"),
                QStringLiteral("the page's markup takes too much memory to check"));
        return;
    case THtmlOutcome::hoOutOfTime:
        problem(-1, QStringLiteral("ページの構造が複雑すぎて確かめられません (時間)"),
                QStringLiteral("the page's markup takes too long to check"));
        return;
    case THtmlOutcome::hoNoParser: {
        const QString why = QString::fromStdString(HtmlParserError());
        problem(-1, QStringLiteral("HTML を読むライブラリ (Gumbo) を読み込めません: ") + why,
                QStringLiteral("the HTML parser (Gumbo) cannot be loaded: ") + why);
        return;
    }
    }
    const TPageCharset charset = ChoosePageCharset(bytes, scan.Declared, FOptions.PageCharset);
    if (!charset.Charset) {
        // An unreadable encoding matters where there are tags whose text would be needed; a page
        // without movie tags passes silently. The finding points at the declaration if the label
        // came from there, else at the whole page.
        if (!scan.Tags.empty())
            problem(charset.From == TPageCharset::cfDeclared ? qint64(charset.Offset) : -1,
                    QStringLiteral("ページの文字コード %1 は読めません (UTF-8、Shift_JIS、EUC-JP を読みます)")
                        .arg(QString::fromStdString(charset.Label)),
                    QStringLiteral("the page's encoding %1 is not read (UTF-8, Shift_JIS and EUC-JP are)")
                        .arg(QString::fromStdString(charset.Label)));
        return;
    }
    for (const TMovieTag& tag : scan.Tags) {
        TTag t;
        t.Page = Index;
        TTagFacts& facts = t.Facts;
        facts.Offset = qint64(tag.Offset);
        facts.Data = ValueOf(bytes, tag.Data, *charset.Charset);
        facts.Copyright = ValueOf(bytes, tag.Copyright, *charset.Charset);
        facts.Standby = ValueOf(bytes, tag.Standby, *charset.Charset);
        facts.Title = ParamOf(bytes, tag.Title, *charset.Charset);
        facts.Size = ParamOf(bytes, tag.Size, *charset.Charset);
        facts.Disposition = ParamOf(bytes, tag.Disposition, *charset.Charset);
        FTags << t;
    }
    // Kept until Conclude has turned the last offsets of this page into lines and columns.
    FPages[Index].Lines = std::move(lines);
}

// Looks a path up on disk once and remembers the answer in FFiles, missing files included, so many
// tags with the same link cost one look. The reference is to the stored entry; use it before the
// next call, which may insert another.
const TSiteCheck::TMovieFile& TSiteCheck::FileAt(const QStringList& Path)
{
    const QString relative = Named(Path);
    if (const auto known = FFiles.constFind(relative); known != FFiles.constEnd())
        return *known;
    TMovieFile file;
    const QFileInfo info(FOptions.Root + QLatin1Char('/') + relative);
    // A symbolic link whose target does not exist counts as missing too.
    if (!info.exists()) {
        file.State = TMovieFile::mfMissing;
    } else {
        file.Canonical = info.canonicalFilePath();
        // Compared after symbolic links are resolved: a path that looks as if it were in the site
        // may lead out of it. This comes before the test for a regular file, so an outside folder
        // is reported as outside.
        if (!PathBelow(file.Canonical, FCanonicalRoot))
            file.State = TMovieFile::mfOutside;
        else if (!info.isFile())
            file.State = TMovieFile::mfNotRegular;
        else {
            file.State = TMovieFile::mfFile;
            file.Size = info.size();
        }
    }
    return *FFiles.insert(relative, file);
}

// Resolves a tag's link and returns what is wrong with it, or nothing for a link that leads
// straight to a file in the site. Movie is set whenever such a file is found, even if the link
// climbs above the root, so that the movie is still read and compared; otherwise it is left as it
// was.
std::optional<TFinding> TSiteCheck::FollowLink(const TTagFacts& Facts, const QString& PageName, QString& Movie)
{
    // Points at the link's text, or at the tag where there is no data attribute.
    const qint64 at = Facts.Data.Present ? Facts.Data.Begin : Facts.Offset;
    const auto finding = [&](TFindingKind Kind, const QString& Japanese, const QString& English) {
        TFinding f = FindingAt(Kind, at, Japanese, English);
        f.Found = Facts.Data.Text;
        return f;
    };
    if (!Facts.Data.Present)
        return finding(fkLink, QStringLiteral("data のリンクがありません"), QStringLiteral("no data link"));
    // The folders above the page: "a/b/c.html" has two slashes and gives "a" and "b"; "index.html"
    // has none and gives an empty list, the root.
    const QStringList folder = PageName.split(QLatin1Char('/')).mid(0, PageName.count(QLatin1Char('/')));
    const TLinkTarget target = ResolveLink(Facts.Data.Text, folder, FOptions.Address);
    switch (target.Kind) {
    case TLinkTarget::lkInSite:
        break;
    case TLinkTarget::lkEmpty:
        return finding(fkLink, QStringLiteral("リンクが空です"), QStringLiteral("the link is empty"));
    case TLinkTarget::lkNotWeb:
        return finding(fkLink, QStringLiteral("ウェブのリンクではありません (%1)").arg(target.Shown),
                       QStringLiteral("not a web link (%1)").arg(target.Shown));
    case TLinkTarget::lkBadName:
        return finding(fkLink, QStringLiteral("ファイルの名前にならないリンクです (%1)").arg(target.Shown),
                       QStringLiteral("the link names no file a site can have (%1)").arg(target.Shown));
    // This and the next kind are information and do not make the check fail.
    case TLinkTarget::lkNoAddress:
        return finding(fkNotChecked,
                       QStringLiteral("サイトのアドレスが分からないため確かめていません (%1)").arg(target.Shown),
                       QStringLiteral("a full address, not checked without the site's address (%1)").arg(target.Shown));
    case TLinkTarget::lkOtherSite:
        return finding(fkNotChecked,
                       QStringLiteral("サイトの外へのリンクです。確かめていません (%1)").arg(target.Shown),
                       QStringLiteral("a link outside the site, not checked (%1)").arg(target.Shown));
    }
    const QString relative = Named(target.Path);
    const QString climbed =
        target.Climbed ? QStringLiteral(" (リンクはサイトのルートより上を指しています)") : QString();
    const QString climbedEnglish =
        target.Climbed ? QStringLiteral(" (the link climbs above the site's root)") : QString();
    // A folder counts as not regular without a look at the disk. As one branch is a temporary, the
    // result is a copy that lives as long as the reference, not the entry in FFiles.
    const TMovieFile& file = target.Folder ? TMovieFile{TMovieFile::mfNotRegular, {}, 0} : FileAt(target.Path);
    switch (file.State) {
    case TMovieFile::mfFile:
        Movie = file.Canonical;
        // Keyed by the canonical path, the same that tag.Movie gets, so Conclude finds the size by
        // it.
        FMovieSizes.insert(file.Canonical, file.Size);
        if (!target.Climbed)
            return std::nullopt;
        // Where a browser stays at the root there is a movie of the name, but the page was made for another.
        return finding(
            fkLink,
            QStringLiteral("リンクがサイトのルートより上を指しています。サーバーでは %1 になります").arg(relative),
            QStringLiteral("the link climbs above the site's root; on the server it is %1").arg(relative));
    case TMovieFile::mfOutside:
        return finding(fkLink, QStringLiteral("リンク先がサイトのルートの外にあります: %1").arg(ShownName(relative)),
                       QStringLiteral("the link leads outside the site's root: %1").arg(ShownName(relative)));
    case TMovieFile::mfNotRegular:
        return finding(fkLink,
                       QStringLiteral("リンク先が通常のファイルではありません: %1")
                           .arg(ShownName(relative) + (target.Folder ? QStringLiteral("/") : QString())),
                       QStringLiteral("the link leads to something that is not a regular file: %1")
                           .arg(ShownName(relative) + (target.Folder ? QStringLiteral("/") : QString())));
    case TMovieFile::mfMissing:
        break;
    }
    TFinding f =
        finding(fkLink, QStringLiteral("リンク先のファイルがありません: %1").arg(ShownName(relative)) + climbed,
                QStringLiteral("the link leads to no file: %1").arg(ShownName(relative)) + climbedEnglish);
    // The path can be empty for a link to the root, and last() must not be called on an empty
    // list.
    const QString fileName = target.Path.isEmpty() ? QString() : target.Path.last();
    const QList<QString> elsewhere =
        FMoviesByName.values(FileNameCase() == Qt::CaseInsensitive ? fileName.toLower() : fileName);
    // A place is suggested if exactly one movie of the site has the name; with two, as "a/x.mov"
    // and "b/x.mov", nothing tells which was meant.
    if (elsewhere.size() == 1) {
        f.Japanese += QStringLiteral("。%1 にあります").arg(ShownName(elsewhere.first()));
        f.English += QStringLiteral("; there is %1").arg(ShownName(elsewhere.first()));
        f.ShouldBe = elsewhere.first();
    }
    return f;
}

// FFollowed marks how far the tags are done, so a second call goes on from there. After
// ReadSiteMovies has followed 40 tags, the call in Conclude starts at 40, finds no new ones and
// adds no finding twice.
void TSiteCheck::FollowLinks()
{
    for (; FFollowed < FTags.size(); ++FFollowed) {
        TTag& tag = FTags[FFollowed];
        TPage& page = FPages[tag.Page];
        std::optional<TFinding> link = FollowLink(tag.Facts, page.Name, tag.Movie);
        if (!link)
            continue;
        link->Page = page.Name;
        const TTextPlace place = page.Lines->At(std::size_t(link->Offset));
        link->Line = qint64(place.Line);
        link->Column = qint64(place.Column);
        Add(std::move(*link), tag.Page);
    }
}

// The distinct movies to read, in the order the tags first name them. It needs FollowLinks first,
// as tag.Movie is empty until then and stays so where a link leads to no file in the site.
QStringList TSiteCheck::Movies() const
{
    QStringList movies;
    QSet<QString> seen;
    for (const TTag& tag : FTags)
        if (!tag.Movie.isEmpty() && !seen.contains(tag.Movie)) {
            seen.insert(tag.Movie);
            movies << tag.Movie;
        }
    return movies;
}

// Path must be one that Movies gave, since Conclude looks the info up by tag.Movie.
void TSiteCheck::SetMovie(const QString& Path, const TMovieInfo& Info)
{
    FMovieInfos.insert(Path, Info);
}

// Compares the tags with their movies, adds the lines for unlisted findings and orphans, and
// sorts. Call it once, after the last SetMovie: it drops the line indexes that placing a finding
// needs, and a second call would add the closing lines again.
void TSiteCheck::Conclude()
{
    FollowLinks();
    for (const TTag& tag : FTags) {
        std::optional<TMovieFacts> movie;
        // Stays empty for a broken link or a movie not read, as after a cancel. CheckTag then gets
        // a null pointer and judges the tag without the movie.
        if (const auto info = FMovieInfos.constFind(tag.Movie); !tag.Movie.isEmpty() && info != FMovieInfos.constEnd())
            movie = TMovieFacts{FMovieSizes.value(tag.Movie), *info};
        TPage& page = FPages[tag.Page];
        for (TFinding& f : CheckTag(tag.Facts, movie ? &*movie : nullptr)) {
            f.Page = page.Name;
            const TTextPlace place = page.Lines->At(std::size_t(f.Offset));
            f.Line = qint64(place.Line);
            f.Column = qint64(place.Column);
            Add(std::move(f), tag.Page);
        }
    }
    for (TPage& page : FPages) {
        // The last use of the line index is past, so its memory is freed.
        page.Lines.reset();
        // The start value sets the type of the sum, here qint64.
        const qint64 unlisted = std::accumulate(std::begin(page.Unlisted), std::end(page.Unlisted), qint64(0));
        if (!unlisted)
            continue;
        // A line of its own, counted with nothing: the findings it stands for are.
        TFinding more = FindingAt(
            fkPage, -1, QStringLiteral("このページの指摘はほかに %1 件あります (一覧にしません)").arg(unlisted),
            QStringLiteral("%1 more findings on this page, not listed").arg(unlisted));
        more.Page = page.Name;
        more.Counted = false;
        FFindings << more;
        FFindingPages << -1;
    }
    if (FOptions.Orphans) {
        // Canonical paths on both sides, so a movie linked under another name, by a symbolic link,
        // counts as linked.
        QSet<QString> linked;
        for (const TTag& tag : FTags)
            linked.insert(tag.Movie);
        for (const QString& movie : FWalkMovies) {
            if (linked.contains(QFileInfo(FOptions.Root + QLatin1Char('/') + movie).canonicalFilePath()))
                continue;
            TFinding f = FindingAt(fkOrphan, -1, QStringLiteral("確かめたページのどれもリンクしていない動画です"),
                                   QStringLiteral("no page checked links to this movie"));
            f.Page = movie;
            Add(f, -1);
        }
    }
    // In the order of the pages and places, each finding keeping its page.
    QList<qsizetype> order(FFindings.size());
    // Indexes are sorted instead of the findings, so that both lists can be put in the same order;
    // SortFindings would leave FFindingPages behind. An order of 2, 0, 1 puts the third finding
    // and its page index first. Being stable, it keeps findings at one place in the order they
    // were added.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](qsizetype A, qsizetype B) {
        const TFinding& a = FFindings[A];
        const TFinding& b = FFindings[B];
        if (const int byPage = a.Page.compare(b.Page); byPage != 0)
            return byPage < 0;
        return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
    });
    QList<TFinding> findings;
    QList<qsizetype> pages;
    for (const qsizetype i : order) {
        // Each index occurs once in order, so no finding is moved from twice.
        findings << std::move(FFindings[i]);
        pages << FFindingPages[i];
    }
    FFindings = std::move(findings);
    FFindingPages = std::move(pages);
}

// Adds the unlisted counts to the listed findings. Open is what is neither information nor
// repaired, so a finding left alone counts in both Left and Open: of three size findings, one
// repaired, one left and one untouched, Kinds has 3, Repaired 1, Left 1 and Open 2.
TCheckSummary TSiteCheck::Summary() const
{
    TCheckSummary s;
    s.Pages = FPagesRead;
    s.Tags = FTags.size();
    // Unlisted findings have no entry that could be marked as repaired, so they stay open.
    for (int k = 0; k < fkCount; ++k) {
        s.Kinds[k] = FUnlisted[k];
        if (!IsInformation(TFindingKind(k)))
            s.Open += FUnlisted[k];
    }
    for (const TFinding& f : FFindings) {
        // The line telling how many more there are stands for findings already counted above.
        if (!f.Counted)
            continue;
        ++s.Kinds[f.Kind];
        if (f.Repair == TFinding::rpDone)
            ++s.Repaired;
        else if (f.Repair == TFinding::rpLeft)
            ++s.Left;
        if (!IsInformation(f.Kind) && f.Repair != TFinding::rpDone)
            ++s.Open;
    }
    return s;
}

// Compares with the last page added and no further, which is enough because Conclude has put the
// findings of a page next to each other: a, a, b gives a, b. Pages already repaired or left are
// passed over.
QStringList TSiteCheck::PagesToRepair() const
{
    QStringList pages;
    for (qsizetype i = 0; i < FFindings.size(); ++i)
        if (FFindings[i].Repairable() && FFindings[i].Repair == TFinding::rpNone && FFindingPages[i] >= 0
            && (pages.isEmpty() || pages.last() != FFindings[i].Page))
            pages << FFindings[i].Page;
    return pages;
}

// Makes the page's open repairs in one write and returns the indexes of the findings concerned.
// They go together because their offsets count in the page as it was read: after a first write the
// digest would no longer match. So they also share one outcome.
QList<qsizetype> TSiteCheck::Repair(const QString& Page)
{
    QList<qsizetype> concerned;
    std::vector<TByteEdit> edits;
    qsizetype pageIndex = -1;
    for (qsizetype i = 0; i < FFindings.size(); ++i) {
        const TFinding& f = FFindings[i];
        if (f.Page != Page || !f.Repairable() || f.Repair != TFinding::rpNone || FFindingPages[i] < 0)
            continue;
        concerned << i;
        pageIndex = FFindingPages[i];
        edits.insert(edits.end(), f.Edits.begin(), f.Edits.end());
    }
    // Nothing to repair: the file is not touched.
    if (concerned.isEmpty())
        return concerned;
    const auto settle = [&](TFinding::TRepair Repair, const QString& Japanese, const QString& English) {
        for (const qsizetype i : concerned) {
            FFindings[i].Repair = Repair;
            FFindings[i].RepairJapanese = Japanese;
            FFindings[i].RepairEnglish = English;
        }
        return concerned;
    };
    const QString path = FOptions.Root + QLatin1Char('/') + Page;
    // A page that is a link to a file outside the site is not the site's to change.
    if (!PathBelow(QFileInfo(path).canonicalFilePath(), FCanonicalRoot))
        return settle(TFinding::rpLeft, QStringLiteral("ページのリンク先がサイトの外にあるため、そのままにしました"),
                      QStringLiteral("the page links to a file outside the site; left as it is"));
    const QByteArray digest = FPages[pageIndex].Digest;
    const TRewriteResult result = RewriteFile(path, qint64(FOptions.Limits.MaxPageBytes),
                                              [&](const QByteArray& Current) -> std::optional<QByteArray> {
                                                  // The edits fit just the bytes they were made for:
                                                  // one byte inserted near the top would shift the
                                                  // later offsets. Bytes with another digest therefore
                                                  // get no edits.
                                                  if (Digest(Current) != digest)
                                                      return std::nullopt;
                                                  const std::string edited = ApplyEdits(View(Current), edits);
                                                  return QByteArray(edited.data(), qsizetype(edited.size()));
                                              });
    switch (result.Outcome) {
    case TRewriteResult::rwDone:
        return settle(TFinding::rpDone, QStringLiteral("修正しました"), QStringLiteral("repaired"));
    case TRewriteResult::rwChanged:
        return settle(TFinding::rpLeft, QStringLiteral("ページが読んだ後で変わったため、そのままにしました"),
                      QStringLiteral("the page changed after it was read; left as it is"));
    case TRewriteResult::rwHardLinks:
        return settle(TFinding::rpLeft,
                      QStringLiteral("ページに別の名前 (ハードリンク) があるため、そのままにしました"),
                      QStringLiteral("the page has other hard links; left as it is"));
    case TRewriteResult::rwFailed:
        break;
    }
    return settle(TFinding::rpLeft, QStringLiteral("ページを書けません: ") + result.Reason,
                  QStringLiteral("the page cannot be written: ") + result.Reason);
}

// Cancelled is asked before each page, and either function may be empty. Progress comes before the
// page is read, so three pages report 0, 1 and 2 as done.
void ReadSitePages(TSiteCheck& Check, const TCheckProgress& Progress, const std::function<bool()>& Cancelled)
{
    Check.Walk(Cancelled);
    const QStringList& pages = Check.Pages();
    for (qsizetype i = 0; i < pages.size() && !(Cancelled && Cancelled()); ++i) {
        if (Progress)
            Progress(0, i, pages.size(), pages[i]);
        Check.ReadPage(i);
    }
}

// Links are followed first, as Movies has nothing to give without them. Progress comes after a
// movie is read, hence Index + 1.
void ReadSiteMovies(TSiteCheck& Check, TMovieProbe& Probe, const TCheckProgress& Progress,
                    const std::function<bool()>& Cancelled)
{
    const auto cancelled = [&] { return Cancelled && Cancelled(); };
    Check.FollowLinks();
    // An empty list after a cancel, so that no movie is asked for.
    const QStringList movies = cancelled() ? QStringList() : Check.Movies();
    Probe.InspectAll(movies, [&](qsizetype Index, const TMovieInfo& Info) {
        Check.SetMovie(movies[Index], Info);
        if (Progress)
            Progress(1, Index + 1, movies.size(), movies[Index]);
        // False once cancelled; what SetMovie took in before stays for Conclude.
        return !cancelled();
    });
}

// The phases in the order they need. Conclude also runs after a cancel, so that what was read by
// then is still reported.
void RunSiteCheck(TSiteCheck& Check, TMovieProbe& Probe, const TCheckProgress& Progress,
                  const std::function<bool()>& Cancelled)
{
    ReadSitePages(Check, Progress, Cancelled);
    ReadSiteMovies(Check, Probe, Progress, Cancelled);
    Check.Conclude();
}

} // namespace verandel

/*
 * Checks a make's inputs rule by rule and returns at the first one broken, so the order of the
 * tests decides which message and focus the user gets. CheckInputs tests the fields of the chosen
 * page, then the size, the texts and choices both pages share, the Shift_JIS conversion, the drive
 * and last the site. Later steps lean on earlier ones: the drive test and the plan dereference
 * conversions that the Shift_JIS loop has already shown to be possible. The answer is a failure or
 * a filled plan; nothing is copied here.
 */
#include "app/rules/InputRules.h"

#include <QList>
#include <utility>

#include "app/rules/SiteRule.h"
#include "platform/system/NativePath.h"
#include "platform/system/Sjis.h"
#include "tag/LinkPath.h"

namespace verandel {

namespace {

// Either page's rule for its page folder.
const char16_t HtmlDirMissing[] = u"htmlディレクトリを選択してください";

// The bare sentence is what remains for sfNone; the other cases add their cause after a colon.
QString SizeFailureEnglish(const TPageSize& Size)
{
    const QString failed = QStringLiteral("could not get the file's size");
    switch (Size.Failure) {
    case TSizeFailure::sfNone:
        break;
    case TSizeFailure::sfMissing:
        return failed + QStringLiteral(": no such file");
    case TSizeFailure::sfFolder:
        return failed + QStringLiteral(": a folder");
    case TSizeFailure::sfNotRegular:
        return failed + QStringLiteral(": not a regular file");
    case TSizeFailure::sfNoPermission:
        return failed + QStringLiteral(": no permission to read it");
    case TSizeFailure::sfTooLarge:
        return failed + QStringLiteral(": too large");
    case TSizeFailure::sfUnreadable:
        return failed + QStringLiteral(": ") + Size.Detail;
    }
    return failed;
}

TRuleFailure Inform(const char16_t* Message, const char* English, TInputControl Focus)
{
    return {TMessageKind::Information, QString::fromUtf16(Message), Focus, QString::fromLatin1(English)};
}

// Leading and trailing blanks and control characters (up to U+0020) removed.
QString TrimControls(const QString& S)
{
    // The second loop stops at b, so a text of blanks alone gives an empty result instead of a
    // negative length. A full-width space (U+3000) lies above the bound and stays.
    qsizetype b = 0, e = S.size();
    while (b < e && S.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && S.at(e - 1).unicode() <= 0x20)
        --e;
    return S.mid(b, e - b);
}

} // namespace

bool IsBlank(const QString& S)
{
    return TrimControls(S).isEmpty();
}

std::variant<TRuleFailure, TMakePlan> CheckInputs(const TMakeInputs& In, QChar Separator)
{
    const bool copy = In.Page == mmCopy;
    if (copy) {
        if (In.SourceShown.isEmpty())
            return Inform(u"コピー元ファイルを選択してください", "choose the source file", TInputControl::SourceButton);
        const QString trimmed = TrimControls(In.CopyName);
        // A name left without a base name (".amc" from "/" or "sub/") would make a hidden file.
        if (trimmed.isEmpty() || In.CopyName.contains(QLatin1Char('/')) || In.CopyName.contains(QLatin1Char('\\'))
            || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")
            || TrimControls(BaseName(trimmed)).isEmpty())
            return Inform(u"コピー後のファイル名を入力・選択してください", "give the copy a name",
                          TInputControl::CopyName);
        if (In.HtmlDir.isEmpty())
            return Inform(HtmlDirMissing, "choose the page folder", TInputControl::HtmlButton);
        if (In.MovieDir.isEmpty())
            return Inform(u"ezMovieディレクトリを選択してください", "choose the movie folder",
                          TInputControl::MovieFolderButton);
    } else {
        if (In.HtmlDirDirect.isEmpty())
            return Inform(HtmlDirMissing, "choose the page folder", TInputControl::HtmlButtonDirect);
        if (In.MovieFile.isEmpty())
            return Inform(u"ezMovieファイルを選択してください", "choose the movie file",
                          TInputControl::MovieFileButton);
    }
    // Only the chosen page's size counts; a failed measurement on the other page does not block
    // the make.
    const TPageSize size = copy ? In.CopySize : In.DirectSize;
    // A default TPageSize is known with 0 bytes, so this stops a failed measurement, not an empty
    // file.
    if (!size.Known)
        return TRuleFailure{
            TMessageKind::Error,
            SizeFailureText(copy ? (In.SourcePath.isEmpty() ? In.SourceShown : In.SourcePath) : In.MovieFile, size),
            copy ? TInputControl::SourceButton : TInputControl::MovieFileButton, SizeFailureEnglish(size)};
    if (IsBlank(In.Title))
        return Inform(u"データフォルダに保存されるファイル名を入力・選択してください", "give the title",
                      TInputControl::Title);
    if (IsBlank(In.Standby))
        return Inform(u"ダウンロードリンクに表示されるメッセージを入力・選択してください", "give the standby text",
                      TInputControl::Standby);
    // The limit is inclusive: a file of exactly ShortStreamLimit bytes passes.
    if (In.DataKind == TDataKind::dkShortStream && size.Size > ShortStreamLimit)
        return Inform(u"ショートストリーミングでは140kより大きいファイルは設定できません",
                      "a file larger than 140 KB cannot be streamed", TInputControl::None);
    if (In.NoPicture && In.Voice == TVoice::vcNone)
        return Inform(u"「映像=なし」「音声=なし」は同時に選択できません", "a movie needs a picture or a sound",
                      TInputControl::Voice);

    // Every text that goes into the tag must be representable in the tag's code page.
    const QString& page = copy ? In.HtmlDir : In.HtmlDirDirect;
    // A folder on the copy page, a file on the direct page; the drive test below takes either.
    const QString& movie = copy ? In.MovieDir : In.MovieFile;
    // The pointers refer to fields of In, which outlives the list. Their order decides which
    // control takes the focus when several texts fail.
    QList<std::pair<const QString*, TInputControl>> texts;
    if (copy)
        texts = {{&In.HtmlDir, TInputControl::HtmlButton},
                 {&In.MovieDir, TInputControl::MovieFolderButton},
                 {&In.CopyName, TInputControl::CopyName}};
    else
        texts = {{&In.HtmlDirDirect, TInputControl::HtmlButtonDirect}, {&In.MovieFile, TInputControl::MovieFileButton}};
    texts.append({&In.Title, TInputControl::Title});
    texts.append({&In.Standby, TInputControl::Standby});
    for (const auto& [text, focus] : texts)
        if (!ToSjis(*text))
            return Inform(u"Shift_JISで表せない文字が含まれています", "a text holds characters outside Shift_JIS",
                          focus);
    // Dereferenced without a test, since page and movie refer to texts the loop above has
    // converted.
    const std::string pageBytes = *ToSjis(page);
    const std::string movieBytes = *ToSjis(movie);
    if (!OnSameDrive(pageBytes, movieBytes))
        return Inform(u"htmlディレクトリとezMovieの置き場所を同じドライブにしてください",
                      "the page and the movie must be on the same drive",
                      copy ? TInputControl::HtmlButton : TInputControl::HtmlButtonDirect);

    // A failure from the site rule is passed on as it is; past this check the variant holds a
    // TSiteLink, which the std::get calls below rely on.
    const auto site = SiteLinkRule(In, Separator);
    if (const auto* failure = std::get_if<TRuleFailure>(&site))
        return *failure;
    // On the direct page Copy stays false, and Source and Destination stay empty.
    TMakePlan plan;
    plan.Request.Mode = In.Page;
    plan.Request.Link = std::get<TSiteLink>(site).Link;
    plan.MovieAddress = std::get<TSiteLink>(site).MovieAddress;
    plan.LeftSite = std::get<TSiteLink>(site).LeftSite;
    if (copy) {
        plan.Copy = true;
        plan.Source = In.SourcePath.isEmpty() ? In.SourceShown : In.SourcePath;
        // MovieDir ends in a separator, so plain joining is enough: "D:\site\" and "clip.amc" give
        // "D:\site\clip.amc".
        plan.Destination = In.MovieDir + In.CopyName;
    }
    // Stored here for the check of the copy and again in Request for the tag.
    plan.Size = size.Size;
    plan.Request.DataKind = In.DataKind;
    // Standby and Title are in the loop's list on both pages, so these conversions have a value.
    plan.Request.Standby = *ToSjis(In.Standby);
    plan.Request.Title = *ToSjis(In.Title);
    plan.Request.Size = size.Size;
    plan.Request.NoPicture = In.NoPicture;
    plan.Request.Voice = In.Voice;
    return plan;
}

} // namespace verandel

#pragma once
#include <QChar>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <cstdint>
#include <string>
#include <variant>

#include "platform/system/NativePath.h"
#include "tag/TagText.h"

namespace verandel {

// The make command's rules and the form's text helpers, without widgets: the window, the
// command line and the batch list read their inputs into TMakeInputs and act on the answer.

// Why a movie's size could not be measured.
enum class TSizeFailure {
    sfNone,
    sfMissing, // no such file
    sfFolder, // a folder
    sfNotRegular, // a device, a pipe, ...
    sfNoPermission, // not to be read by the user
    sfTooLarge, // more bytes than the tag can state
    sfUnreadable, // it does not open, for the reason in Detail
};

// The measured size of a page's movie; unknown after a failed measurement, with the reason.
struct TPageSize {
    TPageSize() = default;
    TPageSize(std::int32_t Size, bool Known) : Size(Size), Known(Known) { }
    TPageSize(TSizeFailure Failure, const QString& Detail = QString()) : Known(false), Failure(Failure), Detail(Detail)
    {
    }

    std::int32_t Size = 0;
    bool Known = true;
    TSizeFailure Failure = TSizeFailure::sfNone;
    QString Detail; // the system's words, for sfUnreadable
};
// What the window, the list and the rules say of a size that could not be measured: the first
// line of the message (SizeFailureText).
inline constexpr char16_t SizeUnknownText[] = u"ファイルサイズの取得に失敗しました";
// Why the movie at Path has no size, naming it: "「nothere.amc」というファイルはありません。"
QString SizeFailureReason(const QString& Path, const TPageSize& Size);
// The message of a size that could not be measured: SizeUnknownText, and below it the reason.
QString SizeFailureText(const QString& Path, const TPageSize& Size);

struct TMakeInputs {
    TMakeMode Page = mmCopy;
    // The copy page.
    QString SourceShown; // the source field as shown (maybe lower-cased)
    QString SourcePath; // the source as chosen; empty means SourceShown
    QString CopyName;
    QString HtmlDir; // ends in a separator
    QString MovieDir; // ends in a separator
    TPageSize CopySize;
    // The direct page.
    QString HtmlDirDirect;
    QString MovieFile;
    TPageSize DirectSize;
    // Below the pages.
    QString Title;
    QString Standby;
    TDataKind DataKind = TDataKind::dkDownload;
    TVoice Voice = TVoice::vcQcelp;
    bool NoPicture = false;
};

// The control that takes the focus after a failed rule.
enum class TInputControl {
    None, // the focus stays where it is
    SourceButton, // bbtn_fileopen
    CopyName, // filename_history
    HtmlButton, // bbtn_diropenhtml
    MovieFolderButton, // bbtn_diropenmovie
    HtmlButtonDirect, // BitBtn2
    MovieFileButton, // bbtn_OpenMVFile
    Title, // dltitle_history
    Standby, // standby_history
    Voice, // rg_voice
};

enum class TMessageKind { Information, Error };

// The captions of the boxes the window and the list show: information (a rule's message, the
// list's summary), an error (a file that cannot be measured or copied), and a question.
inline constexpr char16_t InfoCaption[] = u"情報";
inline constexpr char16_t ErrorCaption[] = u"エラー";
inline constexpr char16_t QuestionCaption[] = u"確認";

struct TRuleFailure {
    TMessageKind Kind;
    QString Message;
    TInputControl Focus;
    QString English = QString(); // the message for the command line's English half
};

// What a make does: on the copy page the copy first, then the tag.
struct TMakePlan {
    bool Copy = false;
    QString Source;
    QString Destination;
    std::int32_t Size = 0; // the measured size the copy must still have
    TTagRequest Request;
};

// The input check that the window's make, the list and `verandel make` go through:
// the first rule the inputs break, in the window's order, or, when they break none, the plan of
// the make. Separator is the one of real paths.
std::variant<TRuleFailure, TMakePlan> CheckInputs(const TMakeInputs& Inputs, QChar Separator);

// The folder without one final native separator.
QString StripTrailingDelimiter(const QString& S);

// Leading and trailing blanks and control characters (up to U+0020) removed.
QString TrimControls(const QString& S);
bool IsBlank(const QString& S);

// Folder and name of a real path, split at its last native separator (also ":" on Windows).
QString FolderPart(const QString& Path);
QString NamePart(const QString& Path);
// The name without its extension (the part from its last ".").
QString BaseName(const QString& Name);

// CP932 bytes that are not blank and hold single-byte characters only.
bool IsSingleByteText(const std::string& S);
// Half-width katakana widened through the core; characters outside CP932 pass unchanged.
QString HanKanaToZenText(const QString& Text);
// ASCII capitals made small, everything else as it is.
QString LowerCaseRule(const QString& Path);

// The title proposed for a movie: its base name, composed and with katakana widened.
QString ProposedTitle(const QString& MoviePath);
// The copy name proposed for a title: the title plus ".amc" when it is plain single-byte text,
// else Now as yyyymmddhhnnss plus ".amc".
QString ProposedCopyName(const QString& Title, const QDateTime& Now);
// The size of the movie at Path as a page measures it when the movie is taken in: unknown, with
// the reason, when Path is no regular file that opens for reading, or too large for the tag.
TPageSize MeasurePageSize(const QString& Path);
// Proposal, or with "-2", "-3", ... before its extension when Used (names made lower case) holds
// it: the movies of one run never share a copy name, whatever case the site's server folds.
QString UniqueCopyName(const QString& Proposal, const QSet<QString>& Used);
// What a typed copy name becomes when the user leaves its box: its name part (after the last
// "\", "/" or ":") with the extension ".amc".
QString CopyNameOnExit(const QString& Typed);

} // namespace verandel

#pragma once
#include <QDateTime>
#include <QSet>
#include <QString>
#include <cstdint>
#include <string>

namespace verandel {

// Taking in a movie without widgets: its measured size and the names proposed from it.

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

// CP932 bytes that are not blank and hold single-byte characters only.
bool IsSingleByteText(const std::string& S);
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

/*
 * Measures a movie as it is taken in and derives names from it. A path becomes a title, and the
 * title, if it is plain single-byte text, becomes the copy name; otherwise the time supplies one.
 * UniqueCopyName then keeps names apart within a run, and CopyNameOnExit brings a typed name into
 * the same form. A failed measurement travels as a reason inside TPageSize, which the text
 * functions turn into a message.
 */
#include "app/rules/Intake.h"

#include <QFile>
#include <QFileInfo>

#include "app/rules/MovieChecks.h"
#include "platform/system/NativePath.h"
#include "platform/system/ShownName.h"
#include "platform/system/Sjis.h"
#include "tag/TagText.h"
#include "text/HenkanFnc.h"

namespace verandel {

namespace {

// Half-width katakana widened through the core; characters outside CP932 pass unchanged.
QString HanKanaToZenText(const QString& Text)
{
    // run gathers neighbouring characters that CP932 can hold, so that a sound mark reaches
    // HanKanaToZen together with the kana before it.
    QString result, run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        result += FromSjis(HanKanaToZen(*ToSjis(run)));
        run.clear();
    };
    for (qsizetype i = 0; i < Text.size(); ++i) {
        // A surrogate pair is taken as one character of two units; split, neither half would be
        // valid text.
        const qsizetype n = Text.at(i).isHighSurrogate() && i + 1 < Text.size() ? 2 : 1;
        const QString c = Text.mid(i, n);
        if (ToSjis(c)) {
            run += c;
        } else {
            // What was gathered must go out first, or the characters would change order.
            flush();
            result += c;
        }
        i += n - 1;
    }
    flush();
    return result;
}

} // namespace

// Empty text counts as blank and gives false.
bool IsSingleByteText(const std::string& S)
{
    bool blank = true;
    for (std::size_t i = 0; i < S.size(); ++i) {
        const auto c = static_cast<unsigned char>(S[i]);
        if (c > 0x20)
            blank = false;
        // A lead byte with a byte after it begins a double-byte character.
        if (IsLeadByte(c) && i + 1 < S.size())
            return false;
    }
    return !blank;
}

QString LowerCaseRule(const QString& Path)
{
    QString s = Path;
    for (QChar& c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 0x20);
    return s;
}

QString ProposedTitle(const QString& MoviePath)
{
    // Composing comes before widening, because widening goes through CP932 and leaves alone what
    // that cannot hold.
    return HanKanaToZenText(ComposedForSjis(WithoutControls(BaseName(NamePart(MoviePath)))));
}

QString ProposedCopyName(const QString& Title, const QDateTime& Now)
{
    const auto bytes = ToSjis(Title);
    // A title that is blank, holds a double-byte character or does not fit CP932 gets the fourteen
    // digits of the time instead.
    if (bytes && IsSingleByteText(*bytes))
        return Title + QStringLiteral(".amc");
    return Now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".amc");
}

TPageSize MeasurePageSize(const QString& Path)
{
    // The order matters: isFile is also false for a missing path and for a folder, so those are
    // told apart first.
    const QFileInfo info(Path);
    if (!info.exists())
        return TPageSize(TSizeFailure::sfMissing);
    if (info.isDir())
        return TPageSize(TSizeFailure::sfFolder);
    if (!info.isFile())
        return TPageSize(TSizeFailure::sfNotRegular);
    // Opened to prove that the file can be read; on failure, isReadable separates a lack of
    // permission from other causes.
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return info.isReadable() ? TPageSize(TSizeFailure::sfUnreadable, file.errorString())
                                 : TPageSize(TSizeFailure::sfNoPermission);
    const qint64 size = file.size();
    if (size < 0)
        return TPageSize(TSizeFailure::sfUnreadable, file.errorString());
    // Tested while still 64 bits wide, before the cast below narrows the size.
    if (size > MaxTagSize)
        return TPageSize(TSizeFailure::sfTooLarge);
    return {static_cast<std::int32_t>(size), true};
}

QString SizeFailureReason(const QString& File, const TPageSize& Size)
{
    const QString shown = ShownName(File);
    switch (Size.Failure) {
    case TSizeFailure::sfNone:
        break;
    case TSizeFailure::sfMissing:
        return QStringLiteral("「%1」というファイルはありません。").arg(shown);
    case TSizeFailure::sfFolder:
        return QStringLiteral("「%1」はフォルダです。").arg(shown);
    case TSizeFailure::sfNotRegular:
        return QStringLiteral("「%1」は普通のファイルではありません。").arg(shown);
    case TSizeFailure::sfNoPermission:
        return QStringLiteral("「%1」を読む権限がありません。").arg(shown);
    case TSizeFailure::sfTooLarge:
        return QStringLiteral("「%1」は大きすぎます（%2 まで）。").arg(shown, ByteCount(MaxTagSize));
    case TSizeFailure::sfUnreadable:
        return QStringLiteral("「%1」を開けません: %2").arg(shown, Size.Detail);
    }
    return QString();
}

QString SizeFailureText(const QString& Path, const TPageSize& Size)
{
    const QString reason = SizeFailureReason(Path, Size);
    return QString::fromUtf16(SizeUnknownText) + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason);
}

QString UniqueCopyName(const QString& Proposal, const QSet<QString>& Used)
{
    // Used must hold lower-case names, and the caller has to add the name returned; this function
    // does not.
    const auto taken = [&Used](const QString& Name) { return Used.contains(Name.toLower()); };
    if (!taken(Proposal))
        return Proposal;
    const QString base = BaseName(Proposal);
    // The rest after the base keeps its dot. With "a.amc" and "a-2.amc" used, "a.amc" splits into
    // "a" and ".amc" and becomes "a-3.amc".
    const QString extension = Proposal.mid(base.size());
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n) + extension;
        if (!taken(candidate))
            return candidate;
    }
}

QString CopyNameOnExit(const QString& Typed)
{
    // A copy name must be a plain file name wherever the site is served.
    const QString name = Typed.mid(LastSeparator(Typed, QStringLiteral("\\/:")) + 1);
    // "sub/clip.3gp" becomes "clip.amc"; an empty box becomes ".amc", which CheckInputs refuses.
    return BaseName(name) + QStringLiteral(".amc");
}

} // namespace verandel

/*
 * Opens the source of a copy, checks it against the size the caller expects, and passes the open
 * file to CopyOpened, which writes it under the target's name. The helpers before it are shared by
 * the platform code: temporary names and their test, the record of folders already swept, result
 * makers and the progress counter. The size is taken from the same open file that is then read, so
 * a path replaced after the check does not change what is copied.
 */
#include "platform/copy/ShellCopyFile.h"

#include "platform/copy/CopyBranches.h"
#include "platform/system/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

namespace verandel {

namespace CopyBranches {

QString SameFile()
{
    return QStringLiteral("コピー元とコピー先が同じファイルです。");
}

QString SizeChanged()
{
    return QStringLiteral("ファイルの大きさが選んだ時と変わっています。");
}

QString TemporaryName(const QString& Folder)
{
    // Zero padding keeps the number at 16 lowercase hex digits, the form IsTemporaryName accepts:
    // 255 gives 00000000000000ff.
    return Folder
        + QStringLiteral("/.verandel-%1.part").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

bool IsTemporaryName(QStringView Name)
{
    const QLatin1StringView prefix(".verandel-"), suffix(".part");
    // 10 + 16 + 5 = 31 characters; the stale file sweep deletes by this test, so a looser match
    // could remove a user's file.
    if (Name.size() != prefix.size() + 16 + suffix.size() || !Name.startsWith(prefix) || !Name.endsWith(suffix))
        return false;
    return std::all_of(Name.begin() + prefix.size(), Name.end() - suffix.size(), [](QChar C) {
        return (C >= QLatin1Char('0') && C <= QLatin1Char('9')) || (C >= QLatin1Char('a') && C <= QLatin1Char('f'));
    });
}

bool FirstCopyInto(const QString& Folder)
{
    static QMutex mutex;
    static QSet<QString> seen;
    // One lock covers the test and the insert, so two threads cannot both be first.
    const QMutexLocker lock(&mutex);
    if (seen.contains(Folder))
        return false;
    seen.insert(Folder);
    return true;
}

TCopyResult Failure(const QString& File, const QString& Reason)
{
    return {TCopyResult::Failed, File, Reason};
}

TCopyResult SourceChanged(const QString& Source, const QString& Reason)
{
    return {TCopyResult::SourceChanged, Source, Reason};
}

TCopyResult Stopped(const QString& Destination)
{
    return {TCopyResult::Stopped, Destination, {}};
}

TProgressSteps::TProgressSteps(const TCopyProgress& Progress, qint64 Total) : FProgress(Progress), FTotal(Total) { }

bool TProgressSteps::Wrote(qint64 Bytes)
{
    // Zero bytes adds nothing but still asks the callback, which lets a copy be stopped before its
    // first write.
    FDone += Bytes;
    return !FProgress || FProgress(FDone, FTotal);
}

} // namespace CopyBranches

TCopyResult ShellCopyFile(const QString& Source, const QString& Destination, std::optional<qint64> SourceSize,
                          const TReplaceQuestion& AskReplace, const TCopyProgress& Progress)
{
    QFile in(QDir::fromNativeSeparators(Source));
    if (SourceSize) {
        QString reason;
        switch (OpenRegularFile(in, reason)) {
        case TOpenResult::Opened:
            break;
        case TOpenResult::NotRegular:
            return CopyBranches::SourceChanged(Source, QStringLiteral("通常のファイルではありません。"));
        case TOpenResult::Missing:
        case TOpenResult::Failed:
            return CopyBranches::SourceChanged(Source, reason);
        }
        if (in.size() != *SourceSize)
            return CopyBranches::SourceChanged(Source, CopyBranches::SizeChanged());
    } else if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return CopyBranches::Failure(Source, in.errorString());
    }
    // -1 means no expected size: copy until the source ends.
    return CopyBranches::CopyOpened(in, Source, Destination, SourceSize.value_or(-1), AskReplace, Progress);
}

} // namespace verandel

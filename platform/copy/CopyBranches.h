#pragma once
#include <QFile>
#include <QString>

#include <limits>

#include "platform/copy/ShellCopyFile.h"

// What the copy does differently per system, one function per system (CopyPosix.cpp,
// CopyWindows.cpp); the source is open already.
namespace verandel::CopyBranches {

// A copy's answers when the source ends before the size it had when it was measured, and when
// its progress stopped it.
constexpr int SourceShort = -2;
constexpr int StoppedCopy = -3;

// How many bytes a copy of Limit takes (-1: to the source's end).
constexpr qint64 BytesToCopy(qint64 Limit)
{
    return Limit < 0 ? std::numeric_limits<qint64>::max() : Limit;
}

// The reasons both systems give in their own words.
QString SameFile();
QString SizeChanged();

TCopyResult Failure(const QString& File, const QString& Reason);

// The name of a temporary file of ours in Folder: ".verandel-" and 16 hex digits and ".part".
QString TemporaryName(const QString& Folder);
// Whether a file name is one of those.
bool IsTemporaryName(QStringView Name);

// True the first time a process copies into Folder: its stale temporary files are looked at
// once, not at every copy of a run.
bool FirstCopyInto(const QString& Folder);
TCopyResult SourceChanged(const QString& Source, const QString& Reason);
TCopyResult Stopped(const QString& Destination);

// The bytes of one copy told to its progress as they are written.
class TProgressSteps {
public:
    TProgressSteps(const TCopyProgress& Progress, qint64 Total);
    // Bytes more were written (0 as the data begins); false when the copy is to stop.
    bool Wrote(qint64 Bytes);
    // The most a system call copies between two reports.
    static constexpr qint64 Piece = 4 << 20;

private:
    const TCopyProgress& FProgress;
    qint64 FTotal;
    qint64 FDone = 0;
};

// Copies from In (open, at its start) to Destination; Limit bytes exactly when >= 0, else to
// the end of In.
TCopyResult CopyOpened(QFile& In, const QString& Source, const QString& Destination, qint64 Limit,
                       const TReplaceQuestion& AskReplace, const TCopyProgress& Progress);

} // namespace verandel::CopyBranches

#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/check/CheckFinding.h"

namespace verandel {

// Whether a file name is a page's (.htm, .html, .shtml, .xhtml) or a movie's (.amc), in the
// letter case the system compares names in.
bool IsPageName(const QString& Name);
bool IsMovieName(const QString& Name);
// How the system compares file names: without letter case on Windows.
Qt::CaseSensitivity FileNameCase();
// Whether Path ("/" separators) is Folder or lies below it, names compared as the system
// compares them.
bool PathBelow(const QString& Path, const QString& Folder);

// What lies under a site's root: its pages and movies, below the root with "/" between names,
// in the order of their names; and what could not be looked into (a folder that cannot be
// read, a symbolic link that leads nowhere or in a loop, a page that is no regular file).
// Symbolic links to folders are followed, each folder looked into once.
struct TSiteFiles {
    QStringList Pages;
    QStringList Movies;
    QList<TFinding> Problems;
};

// Root: an absolute folder, "/" separators. Cancelled is asked between folders.
TSiteFiles WalkSite(const QString& Root, const std::function<bool()>& Cancelled = {});

// A page's bytes, read without waiting on a pipe or device and only up to Limit bytes.
struct TPageBytes {
    enum TOutcome { pbRead, pbNotRegular, pbTooLarge, pbFailed };
    TOutcome Outcome = pbFailed;
    QByteArray Bytes;
    qint64 Size = 0;
    QString Reason; // pbFailed: the system's words
};
TPageBytes ReadPageBytes(const QString& Path, qint64 Limit);

} // namespace verandel

/*
 * Finds the pages and movies below a folder and reads one page's bytes under a size limit. The
 * walk keeps a stack of folders still to visit and sorts what it meets by suffix. A folder or
 * entry it cannot use becomes a finding in the same result, so one bad folder does not end the
 * walk. Nothing is kept between calls, and the names it returns are relative to the root, so a
 * caller has to join them to the root before reading.
 */
#include "app/check/SiteFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>

#include "platform/system/NativePath.h"
#include "platform/system/RegularFile.h"

namespace verandel {

namespace {

bool HasSuffix(const QString& Name, std::initializer_list<const char*> Suffixes)
{
    // The name must be longer than the suffix: "a.htm" is a page, a file called just ".htm" is
    // not.
    for (const char* suffix : Suffixes)
        if (Name.endsWith(QLatin1String(suffix), FileNameCase()) && Name.size() > qsizetype(std::strlen(suffix)))
            return true;
    return false;
}

TFinding Problem(const QString& Name, const QString& Japanese, const QString& English)
{
    // The finding concerns a whole folder or file, so it has -1 for its place, and Page holds the
    // relative name.
    TFinding f = FindingAt(fkPage, -1, Japanese, English);
    f.Page = Name;
    return f;
}

} // namespace

Qt::CaseSensitivity FileNameCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

bool PathBelow(const QString& Path, const QString& Folder)
{
    // The added "/" keeps "/site2" from counting as below "/site". The folder itself passes by the
    // other test, where equal length and a matching start mean the same path.
    const QString below = Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
    return (Path.size() == Folder.size() && NativePathStartsWith(Path, Folder)) || NativePathStartsWith(Path, below);
}

bool IsPageName(const QString& Name)
{
    return HasSuffix(Name, {".htm", ".html", ".shtml", ".xhtml"});
}

bool IsMovieName(const QString& Name)
{
    return HasSuffix(Name, {".amc"});
}

TSiteFiles WalkSite(const QString& Root, const std::function<bool()>& Cancelled)
{
    TSiteFiles files;
    // The root is marked as seen from the start, so a link that leads back to it is not walked
    // again.
    QSet<QString> seen{QFileInfo(Root).canonicalFilePath()};
    // Folders below the root still to look into, "" for the root itself.
    QStringList folders{QString()};
    // A cancelled walk still sorts and returns what it has found so far.
    while (!folders.isEmpty() && !(Cancelled && Cancelled())) {
        const QString folder = folders.takeLast();
        const QString path = folder.isEmpty() ? Root : Root + QLatin1Char('/') + folder;
        const QFileInfo info(path);
        // Listing a folder's names takes read permission, and reaching its entries takes execute
        // permission.
        if (!info.isReadable() || !info.isExecutable()) {
            files.Problems << Problem(folder + QLatin1Char('/'), QStringLiteral("フォルダを読めません"),
                                      QStringLiteral("the folder cannot be read"));
            continue;
        }
        QFileInfoList entries = QDir(path).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        // The fixed order also decides which of two links to one folder is followed: the first by
        // name.
        std::sort(entries.begin(), entries.end(),
                  [](const QFileInfo& A, const QFileInfo& B) { return A.fileName() < B.fileName(); });
        QStringList below;
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            const QString relative = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
            // Tested first, because a dead link called "a.htm" would otherwise be told as not a
            // regular file.
            if (entry.isSymLink() && !entry.exists()) {
                files.Problems << Problem(relative,
                                          QStringLiteral("シンボリックリンクの先がありません (ないか、循環しています)"),
                                          QStringLiteral("a symbolic link that leads nowhere (missing or in a loop)"));
            } else if (entry.isDir()) {
                // A link back to a folder looked into already is not followed again.
                if (!seen.contains(entry.canonicalFilePath())) {
                    // Marked when it is put on the stack, not when it is visited, so two links to
                    // one folder in the same listing add it once.
                    seen.insert(entry.canonicalFilePath());
                    below << relative;
                }
            } else if (IsPageName(name)) {
                if (entry.isFile())
                    files.Pages << relative;
                else
                    files.Problems << Problem(relative, QStringLiteral("通常のファイルではありません"),
                                              QStringLiteral("not a regular file"));
            } else if (IsMovieName(name) && entry.isFile()) {
                files.Movies << relative;
            }
        }
        // Depth first, in the order of the names.
        std::reverse(below.begin(), below.end());
        // With subfolders a and b, b goes on the stack before a, so takeLast gives a next.
        folders += below;
    }
    const auto byName = [](QStringList& List) { std::sort(List.begin(), List.end()); };
    byName(files.Pages);
    byName(files.Movies);
    return files;
}

TPageBytes ReadPageBytes(const QString& Path, qint64 Limit)
{
    TPageBytes page;
    QFile file(Path);
    switch (OpenRegularFile(file, page.Reason)) {
    case TOpenResult::Opened:
        break;
    case TOpenResult::NotRegular:
        page.Outcome = TPageBytes::pbNotRegular;
        return page;
    case TOpenResult::Missing:
    case TOpenResult::Failed:
        // Outcome still has its initial pbFailed here, and Reason is what the opening left in it.
        return page;
    }
    page.Size = file.size();
    if (page.Size > Limit) {
        page.Outcome = TPageBytes::pbTooLarge;
        return page;
    }
    // A page that grows while it is read is read up to the limit and one byte more.
    page.Bytes = file.read(Limit + 1);
    if (file.error() != QFileDevice::NoError) {
        page.Reason = file.errorString();
        return page;
    }
    page.Size = page.Bytes.size();
    // With a limit of 100, a page that grew after its size was asked gives 101 bytes and counts as
    // too large.
    page.Outcome = page.Size > Limit ? TPageBytes::pbTooLarge : TPageBytes::pbRead;
    return page;
}

} // namespace verandel

#include "platform/copy/CopyBranches.h"
#include "platform/copy/RewriteFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <qt_windows.h>

namespace verandel::CopyBranches {

namespace {

// A file keeps its volume and index however its path is spelt: letter case, short names,
// "\\?\" prefixes, hard links.
struct FileId {
    DWORD Volume, IndexHigh, IndexLow;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> FileIdOf(const QString& Path)
{
    QString native = QDir::toNativeSeparators(Path);
    if (!native.startsWith(QLatin1String("\\\\")))
        native =
            QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(Path).absoluteFilePath()));
    // No access asked: any sharing mode another program holds lets this open pass.
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    return FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

constexpr int CopyFailed = 1;

// 0, SourceShort, StoppedCopy, or CopyFailed with the reason.
int CopyData(QFile& In, HANDLE Out, qint64 Limit, TProgressSteps& Steps, QString& Reason)
{
    if (!Steps.Wrote(0))
        return StoppedCopy;
    qint64 left = BytesToCopy(Limit);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (left > 0) {
        const qint64 n = In.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        if (n < 0) {
            Reason = In.errorString();
            return CopyFailed;
        }
        if (n == 0)
            return Limit >= 0 ? SourceShort : 0;
        DWORD written = 0;
        if (!WriteFile(Out, buffer.constData(), DWORD(n), &written, nullptr) || written != DWORD(n)) {
            Reason =
                qt_error_string(written != DWORD(n) && GetLastError() == 0 ? ERROR_DISK_FULL : int(GetLastError()));
            return CopyFailed;
        }
        left -= n;
        if (!Steps.Wrote(n))
            return StoppedCopy;
    }
    return 0;
}

// Temporary names in use, removed when the console's Ctrl+C or close ends the program, or when
// it exits, during a copy.
QMutex pendingMutex;
QSet<QString> pending;

void RemovePending()
{
    const QMutexLocker lock(&pendingMutex);
    for (const QString& name : std::as_const(pending))
        DeleteFileW(reinterpret_cast<const wchar_t*>(name.utf16()));
    pending.clear();
}

BOOL WINAPI EndOnConsoleEvent(DWORD)
{
    RemovePending();
    return FALSE; // the system's own handler ends the program, as before
}

void HoldName(const QString& Name)
{
    static std::once_flag once;
    std::call_once(once, [] {
        SetConsoleCtrlHandler(EndOnConsoleEvent, TRUE);
        std::atexit(RemovePending);
    });
    const QMutexLocker lock(&pendingMutex);
    pending.insert(Name);
}

void ReleaseName(const QString& Name)
{
    const QMutexLocker lock(&pendingMutex);
    pending.remove(Name);
}

// Our own temporary files that a copy or rewrite ended early left in the folder. One being
// written is held open, sharing nothing, by its writer, so that it cannot be removed; any other
// goes at once. Each folder is looked at once a process.
void RemoveStaleTemporaries(const QString& Folder)
{
    if (!FirstCopyInto(Folder))
        return;
    const QString pattern = QDir::toNativeSeparators(Folder + QStringLiteral("/.verandel-*.part"));
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.utf16()), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (IsTemporaryName(name)
            && !(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            const QString path = QDir::toNativeSeparators(Folder + QLatin1Char('/') + name);
            DeleteFileW(reinterpret_cast<const wchar_t*>(path.utf16()));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

TCopyResult CopyOpened(QFile& In, const QString& Source, const QString& Destination, qint64 Limit,
                       const TReplaceQuestion& AskReplace, const TCopyProgress& Progress)
{
    const QString source = QDir::fromNativeSeparators(Source);
    const QString destination = QDir::fromNativeSeparators(Destination);
    const QFileInfo to(destination);
    const QString folder = to.absolutePath();
    RemoveStaleTemporaries(folder);
    const bool replacing = to.isSymLink() || to.exists();
    if (to.isSymLink()) {
        // The rename below replaces the link itself, never what it points at.
        if (!AskReplace(Destination))
            return {TCopyResult::Declined, Destination, {}};
    } else if (to.exists()) {
        const auto from = FileIdOf(source);
        if (from && from == FileIdOf(destination))
            return Failure(Source, SameFile());
        if (to.isDir())
            return Failure(Destination, qt_error_string(ERROR_ACCESS_DENIED));
        if (!AskReplace(Destination))
            return {TCopyResult::Declined, Destination, {}};
    }

    // The copy is written under a temporary name of ours in the target's folder and takes the
    // target's name once complete, and where it replaces a file only once it is on the disk, so
    // a crash leaves any old file whole; the temporary name goes if the program is ended from
    // its console meanwhile, or exits. A new copy does not wait for the disk: no old content is
    // at stake, and a name taken meanwhile is not replaced.
    QString temp;
    HANDLE out = INVALID_HANDLE_VALUE;
    for (int attempt = 0; out == INVALID_HANDLE_VALUE; ++attempt) {
        temp = QDir::toNativeSeparators(TemporaryName(folder));
        out = CreateFileW(reinterpret_cast<const wchar_t*>(temp.utf16()), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt == 10))
            return Failure(Destination, qt_error_string(int(GetLastError())));
    }
    HoldName(temp);
    const auto release = qScopeGuard([&temp] { ReleaseName(temp); });
    QString reason;
    TProgressSteps steps(Progress, Limit >= 0 ? Limit : In.size());
    int error = CopyData(In, out, Limit, steps, reason);
    if (!error && replacing && !FlushFileBuffers(out)) {
        error = CopyFailed;
        reason = qt_error_string(int(GetLastError()));
    }
    CloseHandle(out);
    const QString target = QDir::toNativeSeparators(QFileInfo(destination).absoluteFilePath());
    if (!error
        && !MoveFileExW(reinterpret_cast<const wchar_t*>(temp.utf16()),
                        reinterpret_cast<const wchar_t*>(target.utf16()),
                        replacing ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : 0)) {
        error = CopyFailed;
        reason = qt_error_string(int(GetLastError()));
    }
    if (error) {
        DeleteFileW(reinterpret_cast<const wchar_t*>(temp.utf16()));
        if (error == StoppedCopy)
            return Stopped(Destination);
        return error == SourceShort ? SourceChanged(Source, SizeChanged()) : Failure(Destination, reason);
    }
    return {};
}

} // namespace verandel::CopyBranches

namespace verandel {

namespace {

const wchar_t* Wide(const QString& S)
{
    return reinterpret_cast<const wchar_t*>(S.utf16());
}

// What tells the file as it was read from the same file after a change.
bool SameState(const BY_HANDLE_FILE_INFORMATION& A, const BY_HANDLE_FILE_INFORMATION& B)
{
    return A.dwVolumeSerialNumber == B.dwVolumeSerialNumber && A.nFileIndexHigh == B.nFileIndexHigh
        && A.nFileIndexLow == B.nFileIndexLow && A.nFileSizeHigh == B.nFileSizeHigh && A.nFileSizeLow == B.nFileSizeLow
        && A.ftLastWriteTime.dwLowDateTime == B.ftLastWriteTime.dwLowDateTime
        && A.ftLastWriteTime.dwHighDateTime == B.ftLastWriteTime.dwHighDateTime;
}

std::optional<BY_HANDLE_FILE_INFORMATION> StateOf(const QString& Path)
{
    const HANDLE h = CreateFileW(Wide(Path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok ? std::optional(info) : std::nullopt;
}

} // namespace

TRewriteResult RewriteFile(const QString& Path, qint64 Limit, const TRewrite& Rewrite)
{
    using namespace CopyBranches;
    const auto failed = [](DWORD Error) {
        return TRewriteResult{TRewriteResult::rwFailed, qt_error_string(int(Error))};
    };
    const QString canonical = QFileInfo(QDir::fromNativeSeparators(Path)).canonicalFilePath();
    if (canonical.isEmpty())
        return failed(ERROR_FILE_NOT_FOUND);
    const QString folder = QFileInfo(canonical).absolutePath();
    RemoveStaleTemporaries(folder);
    const QString target = QDir::toNativeSeparators(canonical);
    // Shared for reading only while it is read: nobody writes it meanwhile.
    const HANDLE in = CreateFileW(Wide(target), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return failed(GetLastError());
    auto closeIn = qScopeGuard([in] { CloseHandle(in); });
    BY_HANDLE_FILE_INFORMATION before;
    if (!GetFileInformationByHandle(in, &before))
        return failed(GetLastError());
    if (before.nNumberOfLinks > 1)
        return {TRewriteResult::rwHardLinks, {}};
    const qint64 size = (qint64(before.nFileSizeHigh) << 32) | before.nFileSizeLow;
    if (size > Limit)
        return {TRewriteResult::rwChanged, {}};
    QByteArray current(size, Qt::Uninitialized);
    DWORD got = 0;
    if (size > 0 && (!ReadFile(in, current.data(), DWORD(size), &got, nullptr) || got != DWORD(size)))
        return failed(GetLastError());
    closeIn.dismiss();
    CloseHandle(in);
    const std::optional<QByteArray> content = Rewrite(current);
    if (!content)
        return {TRewriteResult::rwChanged, {}};

    QString temp;
    HANDLE out = INVALID_HANDLE_VALUE;
    for (int attempt = 0; out == INVALID_HANDLE_VALUE; ++attempt) {
        temp = QDir::toNativeSeparators(TemporaryName(folder));
        out = CreateFileW(Wide(temp), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt == 10))
            return failed(GetLastError());
    }
    HoldName(temp);
    const auto release = qScopeGuard([&temp] {
        DeleteFileW(Wide(temp));
        ReleaseName(temp);
    });
    DWORD written = 0;
    const bool wrote = WriteFile(out, content->constData(), DWORD(content->size()), &written, nullptr)
        && written == DWORD(content->size()) && FlushFileBuffers(out);
    const DWORD writeError = GetLastError();
    CloseHandle(out);
    if (!wrote)
        return failed(writeError ? writeError : ERROR_DISK_FULL);
    const auto now = StateOf(target);
    if (!now || !SameState(*now, before))
        return {TRewriteResult::rwChanged, {}};
    // The replaced file's attributes, security (owner and access) and creation time stay.
    if (!ReplaceFileW(Wide(target), Wide(temp), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return failed(GetLastError());
    return {};
}

} // namespace verandel

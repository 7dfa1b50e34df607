#include "platform/CopyBranches.h"

#ifdef Q_OS_WIN

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <qt_windows.h>

namespace verandel::CopyBranches {

namespace {

// A copy's answer when the source ends before the size it had when it was measured.
constexpr int SourceShort = -2;

qint64 bytesToCopy(qint64 limit)
{
    return limit < 0 ? std::numeric_limits<qint64>::max() : limit;
}

// A file keeps its volume and index however its path is spelt: letter case, short names,
// "\\?\" prefixes, hard links.
struct FileId {
    DWORD Volume, IndexHigh, IndexLow;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> fileId(const QString& path)
{
    QString native = QDir::toNativeSeparators(path);
    if (!native.startsWith(QLatin1String("\\\\")))
        native =
            QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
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

QString systemReason(DWORD error)
{
    return qt_error_string(int(error));
}

bool setDeleteOnClose(HANDLE h, bool remove)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove;
    return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

// Renames the open file over the entry at destination, whatever that is but a folder.
bool renameOver(HANDLE h, const QString& destination)
{
    const QString native = QDir::toNativeSeparators(QFileInfo(destination).absoluteFilePath());
    const DWORD nameBytes = DWORD(native.size() * sizeof(wchar_t));
    QByteArray buffer(qsizetype(sizeof(FILE_RENAME_INFO) + nameBytes), '\0');
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->FileNameLength = nameBytes;
    std::memcpy(rename->FileName, native.utf16(), nameBytes);
    return SetFileInformationByHandle(h, FileRenameInfo, rename, DWORD(buffer.size()));
}

// Our own temporary files a day old: the system deletes those of a copy that ends early, so
// only a power cut leaves one. Each folder is looked at once a process.
void removeStaleTemporaries(const QString& folder)
{
    if (!FirstCopyInto(folder))
        return;
    static const QRegularExpression ours(QStringLiteral("^\\.verandel-[0-9a-f]{16}\\.part$"));
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral(".verandel-*.part")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries)
        if (ours.match(entry.fileName()).hasMatch() && !entry.isSymLink() && entry.lastModified().toUTC() < dayAgo)
            QFile::remove(entry.absoluteFilePath());
}

// 0, SourceShort, or a system error code.
DWORD copyData(QFile& in, HANDLE out, qint64 limit)
{
    qint64 left = bytesToCopy(limit);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (left > 0) {
        const qint64 n = in.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        if (n < 0)
            return GetLastError() ? GetLastError() : ERROR_READ_FAULT;
        if (n == 0)
            return limit >= 0 ? DWORD(SourceShort) : 0;
        DWORD written = 0;
        if (!WriteFile(out, buffer.constData(), DWORD(n), &written, nullptr))
            return GetLastError();
        if (written != DWORD(n))
            return ERROR_DISK_FULL;
        left -= n;
    }
    return 0;
}

} // namespace

TCopyResult CopyOpened(QFile& In, const QString& Source, const QString& Destination, qint64 Limit,
                       const TReplaceQuestion& AskReplace)
{
    const QString source = QDir::fromNativeSeparators(Source);
    const QString destination = QDir::fromNativeSeparators(Destination);
    const QFileInfo to(destination);
    const QString folder = to.absolutePath();
    removeStaleTemporaries(folder);
    if (to.isSymLink()) {
        // Renaming over a link replaces the link itself, never what it points at.
        if (!AskReplace(Destination))
            return {TCopyResult::Declined, Destination, {}};
    } else if (to.exists()) {
        const auto from = fileId(source);
        if (from && from == fileId(destination))
            return Failure(Source, SameFile());
        if (to.isDir())
            return Failure(Destination, systemReason(ERROR_ACCESS_DENIED));
        if (!AskReplace(Destination))
            return {TCopyResult::Declined, Destination, {}};
    }

    // The copy goes into a hidden file in the target's folder that the system deletes if the
    // program ends before it is complete; complete and on the disk, it takes the name, so a
    // crash leaves any old file whole.
    HANDLE out = INVALID_HANDLE_VALUE;
    for (int attempt = 0; out == INVALID_HANDLE_VALUE; ++attempt) {
        const QString temp =
            QDir::toNativeSeparators(folder
                                     + QStringLiteral("/.verandel-%1.part")
                                           .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        out = CreateFileW(reinterpret_cast<const wchar_t*>(temp.utf16()), GENERIC_WRITE | DELETE, 0, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (out == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt == 10))
            return Failure(Destination, systemReason(GetLastError()));
    }
    DWORD error = setDeleteOnClose(out, true) ? 0 : GetLastError();
    if (!error)
        error = copyData(In, out, Limit);
    if (!error && !FlushFileBuffers(out))
        error = GetLastError();
    // Named as the target, it is no longer ours to delete.
    if (!error && !setDeleteOnClose(out, false))
        error = GetLastError();
    if (!error && !renameOver(out, destination)) {
        error = GetLastError();
        setDeleteOnClose(out, true);
    }
    if (!error) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(out, FileBasicInfo, &basic, sizeof basic);
    }
    CloseHandle(out);
    if (error == DWORD(SourceShort))
        return SourceChanged(Source, SizeChanged());
    if (error)
        return Failure(Destination, systemReason(error));
    return {};
}

} // namespace verandel::CopyBranches

#endif

#include "platform/CopyBranches.h"

#ifdef Q_OS_WIN

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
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

constexpr int CopyFailed = 1;

// 0, SourceShort, or CopyFailed with the reason.
int copyData(QFile& in, QSaveFile& out, qint64 limit, QString& reason)
{
    qint64 left = bytesToCopy(limit);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (left > 0) {
        const qint64 n = in.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        if (n < 0) {
            reason = in.errorString();
            return CopyFailed;
        }
        if (n == 0)
            return limit >= 0 ? SourceShort : 0;
        if (out.write(buffer.constData(), n) != n) {
            reason = out.errorString();
            return CopyFailed;
        }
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
    if (to.isSymLink()) {
        // QSaveFile would write through the link: the link itself makes way.
        if (!AskReplace(Destination))
            return {TCopyResult::Declined, Destination, {}};
        QFile link(destination);
        if (!link.remove())
            return Failure(Destination, link.errorString());
    } else if (to.exists()) {
        const auto from = fileId(source);
        if (from && from == fileId(destination))
            return Failure(Source, SameFile());
        // A folder is refused by QSaveFile below, without a question.
        if (!to.isDir() && !AskReplace(Destination))
            return {TCopyResult::Declined, Destination, {}};
    }

    // The new content reaches the disk before it takes the name, so a crash leaves any old
    // file whole.
    QSaveFile out(destination);
    // Unbuffered: a buffered QSaveFile commits a file cut short by a full disk as a success.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failure(Destination, out.errorString());
    QString reason;
    if (const int error = copyData(In, out, Limit, reason)) {
        out.cancelWriting();
        return error == SourceShort ? SourceChanged(Source, SizeChanged()) : Failure(Destination, reason);
    }
    if (!out.commit())
        return Failure(Destination, out.errorString());
    return {};
}

} // namespace verandel::CopyBranches

#endif

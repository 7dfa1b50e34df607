/*
 * Takes a file's identity from stat for a path and from fstat for an open file, both through
 * FromStat, so the results compare.
 */
#include "platform/system/FileIdentity.h"

#include <sys/stat.h>

namespace verandel {

namespace {

std::optional<TFileIdentity> FromStat(const struct stat& St)
{
    if (!S_ISREG(St.st_mode))
        return std::nullopt;
    return TFileIdentity{qint64(St.st_size), quint64(St.st_dev), quint64(St.st_ino)};
}

} // namespace

std::optional<TFileIdentity> RegularFileIdentity(const QString& Path)
{
    if (Path.isEmpty())
        return std::nullopt;
    struct stat st;
    // Links are followed: the identity is the target's, and a dangling link gives nullopt.
    if (::stat(QFile::encodeName(Path).constData(), &st) != 0)
        return std::nullopt;
    return FromStat(st);
}

std::optional<TFileIdentity> OpenFileIdentity(QFile& File)
{
    // QFile reports -1 when it is not open.
    if (File.handle() < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(File.handle(), &st) != 0)
        return std::nullopt;
    return FromStat(st);
}

} // namespace verandel

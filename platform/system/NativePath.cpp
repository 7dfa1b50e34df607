/*
 * Splits and joins native paths as plain text, without asking the file system. Folder and name are
 * cut at the same index, so FolderPart and NamePart put together give the path back.
 */
#include "platform/system/NativePath.h"

#include <QDir>

namespace verandel {

QChar NativeSeparator()
{
    return QDir::separator();
}

QString PathSeparators()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\\:");
#else
    return QStringLiteral("/");
#endif
}

qsizetype LastSeparator(const QString& Path, const QString& Separators)
{
    for (qsizetype i = Path.size() - 1; i >= 0; --i)
        if (Separators.contains(Path.at(i)))
            return i;
    return -1;
}

QString StripTrailingDelimiter(const QString& S)
{
    // At most one separator goes, so "/" becomes empty.
    if (!S.isEmpty() && S.back() == NativeSeparator())
        return S.left(S.size() - 1);
    return S;
}

QString WithTrailingDelimiter(const QString& S)
{
    if (S.isEmpty() || S.back() == NativeSeparator())
        return S;
    return S + NativeSeparator();
}

QString FolderPart(const QString& Path)
{
    // The separator stays with the folder: "/a/b.txt" has its last one at 2, giving "/a/". With
    // none, -1 + 1 gives an empty folder.
    return Path.left(LastSeparator(Path, PathSeparators()) + 1);
}

QString NamePart(const QString& Path)
{
    return Path.mid(LastSeparator(Path, PathSeparators()) + 1);
}

QString BaseName(const QString& Name)
{
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives "a.tar", and ".profile" gives an empty name.
    return dot < 0 ? Name : Name.left(dot);
}

} // namespace verandel

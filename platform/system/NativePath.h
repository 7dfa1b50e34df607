#pragma once
#include <QChar>
#include <QString>

namespace verandel {

// The separator of real paths: "\" on Windows, "/" elsewhere.
QChar NativeSeparator();

// The characters after which the file name of a native path begins: "\" and the ":" of a
// drive on Windows, "/" elsewhere.
QString PathSeparators();

// Whether Path begins with Prefix, compared as the system compares names of files: letters in
// any case on Windows (its own case mapping), exactly elsewhere.
bool NativePathStartsWith(const QString& Path, const QString& Prefix);

// The index of the last of Separators in Path, -1 where it holds none.
qsizetype LastSeparator(const QString& Path, const QString& Separators);

// The folder without one final native separator.
QString StripTrailingDelimiter(const QString& S);
// The folder with a final native separator, added where it has none; empty stays empty.
QString WithTrailingDelimiter(const QString& S);

// Folder and name of a real path, split at its last native separator (also ":" on Windows).
QString FolderPart(const QString& Path);
QString NamePart(const QString& Path);
// The name without its extension (the part from its last ".").
QString BaseName(const QString& Name);

} // namespace verandel

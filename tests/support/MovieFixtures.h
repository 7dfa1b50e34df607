#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <initializer_list>

#include "platform/movie/MovieProbe.h"

namespace verandel::test {

// With its drive on Windows, so that a program started in a folder on another drive finds it.
inline QString Fixture(const char* Folder, const QString& Name)
{
    return QFileInfo(QStringLiteral(VERANDEL_FIXTURES "/") + QLatin1String(Folder) + QLatin1Char('/') + Name)
        .absoluteFilePath();
}

inline QString MovieFixture(const QString& Name)
{
    return Fixture("movies", Name);
}

// Movies on which the movie library runs away (elst-count.amc, stts-count.amc).
inline QString DamagedFixture(const QString& Name)
{
    return Fixture("damaged", Name);
}

// The reader as the build made it; empty when it is not built.
inline QString BuiltReader()
{
    for (const QString& folder : TMovieProbe::DefaultReaderFolders())
        if (QFileInfo(QDir(folder), TMovieProbe::ReaderFileName()).isFile())
            return QDir(folder).filePath(TMovieProbe::ReaderFileName());
    return QString();
}

// Puts the built reader into the folder in place of what lies there under its name, as an
// installed one lies (on Windows with the DLLs it needs beside it, WithLibraries).
inline bool PutReader(const QString& Folder, bool WithLibraries = true)
{
    const QString built = BuiltReader();
    const QString to = QDir(Folder).filePath(TMovieProbe::ReaderFileName());
    if (built.isEmpty() || (QFile::exists(to) && !QFile::remove(to)) || !QFile::copy(built, to))
        return false;
#ifdef Q_OS_WIN
    const QDir builtDir = QFileInfo(built).dir();
    for (const QString& dll : builtDir.entryList({QStringLiteral("*.dll")}, QDir::Files))
        if (WithLibraries && !QFile::exists(QDir(Folder).filePath(dll))
            && !QFile::copy(builtDir.filePath(dll), QDir(Folder).filePath(dll)))
            return false;
#else
    Q_UNUSED(WithLibraries);
#endif
    return true;
}

// Puts a reader into the folder that ends as soon as it is started: on Windows the reader
// without the DLLs it needs, elsewhere one killed at its start.
inline bool PutReaderThatEndsAtOnce(const QString& Folder)
{
#ifdef Q_OS_WIN
    return PutReader(Folder, false);
#else
    QFile script(QDir(Folder).filePath(TMovieProbe::ReaderFileName()));
    return script.open(QIODevice::WriteOnly | QIODevice::Truncate) && script.write("#!/bin/sh\nkill -KILL $$\n") > 0
        && script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
#endif
}

// Whether the current test needs the movie reader and it is not built; tests named in
// Without do not need it.
inline bool LacksMovieReader(std::initializer_list<const char*> Without)
{
    if (!TMovieProbe::ReaderFileName().isEmpty())
        return false;
    const QByteArray test = QTest::currentTestFunction();
    for (const char* name : Without)
        if (test == name)
            return false;
    return true;
}

} // namespace verandel::test

// Where the reader is left out on purpose (VERANDEL_MEDIAINFO off) a test that needs it is
// skipped; anywhere else its absence fails it.
#ifdef VERANDEL_MOVIE_READER_OFF
#define VERANDEL_READER_MISSING_IF(lacks)                                                                              \
    if (lacks)                                                                                                         \
    QSKIP("the movie reader is not built here")
#else
#define VERANDEL_READER_MISSING_IF(lacks)                                                                              \
    if (lacks)                                                                                                         \
    QFAIL("the MediaInfoLib reader is not built")
#endif

// For init(): the tests named are those that do not need the reader.
#define VERANDEL_NEED_MOVIE_READER(...) VERANDEL_READER_MISSING_IF(verandel::test::LacksMovieReader({__VA_ARGS__}))

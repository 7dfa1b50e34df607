#pragma once
#include <QFileInfo>
#include <QTest>
#include <initializer_list>

#include "platform/movie/MovieProbe.h"

namespace verandel::test {

// With its drive on Windows, so that a program started in a folder on another drive finds it.
inline QString Fixture(const char* folder, const QString& name)
{
    return QFileInfo(QStringLiteral(VERANDEL_FIXTURES "/") + QLatin1String(folder) + QLatin1Char('/') + name)
        .absoluteFilePath();
}

inline QString MovieFixture(const QString& name)
{
    return Fixture("movies", name);
}

// Movies on which the movie library runs away (elst-count.amc, stts-count.amc).
inline QString DamagedFixture(const QString& name)
{
    return Fixture("damaged", name);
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

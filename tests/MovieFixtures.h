#pragma once
#include <QtTest>
#include <initializer_list>

#include "platform/MovieInspector.h"

namespace verandel::test {

inline QString MovieFixture(const QString& name)
{
    return QStringLiteral(VERANDEL_FIXTURES "/movies/") + name;
}

// Whether the current test needs the movie plugin and it is not built; tests named in
// Without do not need it.
inline bool LacksMoviePlugin(std::initializer_list<const char*> Without)
{
    if (!TMovieInspector::PluginFileName().isEmpty())
        return false;
    const QByteArray test = QTest::currentTestFunction();
    for (const char* name : Without)
        if (test == name)
            return false;
    return true;
}

} // namespace verandel::test

// For init(). Where the plugin is left out on purpose (the Windows toolchain has no
// MediaInfoLib) the tests that need it are skipped; anywhere else its absence fails them.
#ifdef VERANDEL_MOVIE_PLUGIN_OFF
#define VERANDEL_NEED_MOVIE_PLUGIN(...)                                                                                \
    if (verandel::test::LacksMoviePlugin({__VA_ARGS__}))                                                               \
    QSKIP("the movie plugin is not built here")
#else
#define VERANDEL_NEED_MOVIE_PLUGIN(...)                                                                                \
    if (verandel::test::LacksMoviePlugin({__VA_ARGS__}))                                                               \
    QFAIL("the MediaInfoLib plugin is not built")
#endif

#pragma once
#include <QtTest>
#include <initializer_list>

#include "platform/MovieProbe.h"

namespace verandel::test {

inline QString MovieFixture(const QString& name)
{
    return QStringLiteral(VERANDEL_FIXTURES "/movies/") + name;
}

// Whether the current test needs the movie plugin and it is not built; tests named in
// Without do not need it.
inline bool LacksMoviePlugin(std::initializer_list<const char*> Without)
{
    if (!TMovieProbe::PluginFileName().isEmpty())
        return false;
    const QByteArray test = QTest::currentTestFunction();
    for (const char* name : Without)
        if (test == name)
            return false;
    return true;
}

} // namespace verandel::test

// Where the plugin is left out on purpose (the Windows toolchain has no MediaInfoLib) a test
// that needs it is skipped; anywhere else its absence fails it.
#ifdef VERANDEL_MOVIE_PLUGIN_OFF
#define VERANDEL_PLUGIN_MISSING_IF(lacks)                                                                              \
    if (lacks)                                                                                                         \
    QSKIP("the movie plugin is not built here")
#else
#define VERANDEL_PLUGIN_MISSING_IF(lacks)                                                                              \
    if (lacks)                                                                                                         \
    QFAIL("the MediaInfoLib plugin is not built")
#endif

// For init(): the tests named are those that do not need the plugin.
#define VERANDEL_NEED_MOVIE_PLUGIN(...) VERANDEL_PLUGIN_MISSING_IF(verandel::test::LacksMoviePlugin({__VA_ARGS__}))

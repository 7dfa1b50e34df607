#pragma once
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

namespace verandel {

// What the command line's words share.

inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// Tells a usage error of Command ("make", "check") on standard error; ExitUsage.
int UsageError(const QString& Command, const QString& Message);
// The usage error of arguments the parser did not take.
int ParseFailure(const QString& Command, const QCommandLineParser& Parser);
// The place of Value among Names; empty when it is none of them.
std::optional<int> Choice(const QString& Value, const QStringList& Names);
// A path as the window holds it: absolute, without "." or "..", with native separators.
QString AbsolutePath(const QString& Path);

// The progress line "Done/Total Name", cut to the terminal so that it never wraps.
QString ProgressLine(qsizetype Done, qsizetype Total, const QString& Name);

} // namespace verandel

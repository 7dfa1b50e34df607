/*
 * Holds the small helpers that the command line's words share: two report a usage error on
 * standard error and return ExitUsage, the others turn an argument into an index or a path and
 * build the progress line. ParseFailure picks the wording and hands it to UsageError, so each
 * refusal ends with the same pointer to --help.
 */
#include "app/cli/CommandParts.h"

#include <QDir>
#include <QRegularExpression>

#include "platform/system/Console.h"

namespace verandel {

namespace {

// Columns a character takes on a terminal: East Asian wide characters take two.
int Columns(char32_t C)
{
    // あ (U+3042) lies in the second range and counts 2; half-width ｱ (U+FF71) comes after U+FF60
    // and counts 1.
    const bool wide = (C >= 0x1100 && C <= 0x115F) || (C >= 0x2E80 && C <= 0xA4CF) || (C >= 0xAC00 && C <= 0xD7A3)
        || (C >= 0xF900 && C <= 0xFAFF) || (C >= 0xFE30 && C <= 0xFE4F) || (C >= 0xFF00 && C <= 0xFF60)
        || (C >= 0xFFE0 && C <= 0xFFE6) || C >= 0x20000;
    return wide ? 2 : 1;
}

} // namespace

int UsageError(const QString& Command, const QString& Message)
{
    WriteText(TStdStream::Err,
              QStringLiteral("verandel %1: %2\n使い方 / usage: verandel %1 --help\n").arg(Command, Message));
    return ExitUsage;
}

int ParseFailure(const QString& Command, const QCommandLineParser& Parser)
{
    const QStringList unknown = Parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& option = unknown.constFirst();
        return UsageError(Command,
                          QStringLiteral("不明なオプションです / unknown option: ")
                              + (option.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + option);
    }
    // Matches Qt's English wording; a text in another wording falls through to the general message
    // below.
    static const QRegularExpression missingValue(QStringLiteral("^Missing value after '(.+)'\\.$"));
    if (const auto match = missingValue.match(Parser.errorText()); match.hasMatch())
        return UsageError(Command, QStringLiteral("%1 には値が必要です / %1 needs a value").arg(match.captured(1)));
    return UsageError(Command, QStringLiteral("引数が正しくありません / ") + Parser.errorText());
}

std::optional<int> Choice(const QString& Value, const QStringList& Names)
{
    const qsizetype index = Names.indexOf(Value);
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

QString AbsolutePath(const QString& Path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(Path)));
}

QString ProgressLine(qsizetype Done, qsizetype Total, const QString& Name)
{
    const QString text = QStringLiteral("%1/%2 %3").arg(Done).arg(Total).arg(Name);
    // One column stays free, so 80 columns give room for 79. A width of 0 yields an empty line.
    const int room = TerminalColumns(TStdStream::Err) - 1;
    QString line;
    int used = 0;
    // Going by code points keeps a surrogate pair from being cut in half.
    for (const char32_t c : text.toUcs4()) {
        used += Columns(c);
        if (used > room)
            break;
        line += QString::fromUcs4(&c, 1);
    }
    return line;
}

} // namespace verandel

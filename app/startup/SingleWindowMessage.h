#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// What a later start and the window say to each other: the files a line each in UTF-8, an empty
// line to end; the window answers "taken".
namespace verandel::single_window {

// A start with files waits this long for the window to take them; a window too busy to answer
// is left alone and the start opens its own.
constexpr int AnswerMs = 5000;
// More than any list of files a start is given; a sender of more is cut off.
constexpr qsizetype MaxMessage = 4 << 20;
inline const QByteArray Taken = QByteArrayLiteral("taken\n");

inline QByteArray Message(const QStringList& Files)
{
    QByteArray Text;
    for (const QString& File : Files)
        Text += File.toUtf8() + '\n';
    return Text + '\n';
}

inline bool IsWhole(const QByteArray& Received)
{
    return Received.endsWith("\n\n") || Received == "\n";
}

inline QStringList Files(const QByteArray& Received)
{
    QStringList Files;
    for (const QByteArray& Line : Received.split('\n'))
        if (!Line.isEmpty())
            Files << QString::fromUtf8(Line);
    return Files;
}

} // namespace verandel::single_window

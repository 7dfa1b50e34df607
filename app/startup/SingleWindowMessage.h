#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// What a later start and the window say to each other. The start sends its files: "VRDW", their
// count, and each name as its length and the bytes of the system's own file name (Unix: the
// bytes, Windows: UTF-16LE), lengths and count as 32-bit little-endian numbers. The window
// answers Ready; the start, still within its wait, confirms with Take, and only then does the
// window take the files.
namespace verandel::single_window {

// A start with files waits this long for the window's answer; a window too busy to answer is
// left alone and the start opens its own, without the name.
constexpr int AnswerMs = 5000;
// A client that has not sent its whole message within this is cut off.
constexpr int MessageMs = 2000;
// A start confirms within its wait, so a window that answered waits that long for it.
constexpr int ConfirmMs = AnswerMs + 1000;
// More than any list of files a start is given; a sender of more is cut off.
constexpr qsizetype MaxMessage = 4 << 20;
// All clients together: past this, the one holding most is cut off.
constexpr qsizetype MaxHeld = 8 << 20;

inline constexpr QByteArrayView Magic = "VRDW";
inline constexpr QByteArrayView Ready = "ready\n";
inline constexpr QByteArrayView Take = "take\n";

QByteArray Message(const QList<QByteArray>& Names);

enum class TParse { Incomplete, Whole, Broken };
// Reads a message from the start of Received; with Whole, its names and how many bytes it took.
TParse ParseMessage(QByteArrayView Received, QList<QByteArray>& Names, qsizetype& Used);

} // namespace verandel::single_window

/*
 * Writes and reads the message that carries a start's file names. ParseMessage keeps no state
 * between calls: the caller collects bytes and passes them all again from the beginning until the
 * result is Whole or Broken. Names and Used are set for Whole alone.
 */
#include "app/startup/SingleWindowMessage.h"

#include <QtEndian>

namespace verandel::single_window {

namespace {

void AppendNumber(QByteArray& Text, quint32 Number)
{
    char bytes[4];
    qToLittleEndian(Number, bytes);
    Text.append(bytes, 4);
}

} // namespace

// One name "ab" gives 14 bytes: "VRDW", 01 00 00 00, 02 00 00 00, "ab".
QByteArray Message(const QList<QByteArray>& Names)
{
    QByteArray text(Magic.data(), Magic.size());
    AppendNumber(text, quint32(Names.size()));
    for (const QByteArray& name : Names) {
        AppendNumber(text, quint32(name.size()));
        text += name;
    }
    return text;
}

TParse ParseMessage(QByteArrayView Received, QList<QByteArray>& Names, qsizetype& Used)
{
    // Compares as many bytes as have come: "VR" may still become the magic, "VX" is Broken at
    // once.
    const qsizetype known = qMin(Received.size(), Magic.size());
    if (Received.first(known) != Magic.first(known))
        return TParse::Broken;
    qsizetype at = Magic.size();
    // With fewer bytes than the magic the difference is negative, which also counts as too few.
    const auto number = [&](quint32& Value) {
        if (Received.size() - at < 4)
            return false;
        Value = qFromLittleEndian<quint32>(Received.data() + at);
        at += 4;
        return true;
    };
    quint32 count = 0;
    if (!number(count))
        return TParse::Incomplete;
    // Each name takes at least its length and one byte.
    if (count > quint32(MaxMessage / 5))
        return TParse::Broken;
    QList<QByteArray> read;
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        if (!number(length))
            return TParse::Incomplete;
        // No file is named by nothing.
        if (length == 0 || length > quint32(MaxMessage))
            return TParse::Broken;
        if (Received.size() - at < qsizetype(length))
            return TParse::Incomplete;
        read << Received.sliced(at, length).toByteArray();
        at += length;
    }
    Names = read;
    Used = at;
    return TParse::Whole;
}

} // namespace verandel::single_window

#include "app/startup/SingleWindowMessage.h"

#include <QtEndian>

namespace verandel::single_window {

namespace {

void AppendNumber(QByteArray& Text, quint32 Number)
{
    char Bytes[4];
    qToLittleEndian(Number, Bytes);
    Text.append(Bytes, 4);
}

} // namespace

QByteArray Message(const QList<QByteArray>& Names)
{
    QByteArray Text(Magic.data(), Magic.size());
    AppendNumber(Text, quint32(Names.size()));
    for (const QByteArray& Name : Names) {
        AppendNumber(Text, quint32(Name.size()));
        Text += Name;
    }
    return Text;
}

TParse ParseMessage(QByteArrayView Received, QList<QByteArray>& Names, qsizetype& Used)
{
    const qsizetype Known = qMin(Received.size(), Magic.size());
    if (Received.first(Known) != Magic.first(Known))
        return TParse::Broken;
    qsizetype At = Magic.size();
    const auto Number = [&](quint32& Value) {
        if (Received.size() - At < 4)
            return false;
        Value = qFromLittleEndian<quint32>(Received.data() + At);
        At += 4;
        return true;
    };
    quint32 Count = 0;
    if (!Number(Count))
        return TParse::Incomplete;
    // Each name takes at least its length and one byte.
    if (Count > quint32(MaxMessage / 5))
        return TParse::Broken;
    QList<QByteArray> Read;
    for (quint32 I = 0; I < Count; ++I) {
        quint32 Length = 0;
        if (!Number(Length))
            return TParse::Incomplete;
        // No file is named by nothing.
        if (Length == 0 || Length > quint32(MaxMessage))
            return TParse::Broken;
        if (Received.size() - At < qsizetype(Length))
            return TParse::Incomplete;
        Read << Received.sliced(At, Length).toByteArray();
        At += Length;
    }
    Names = Read;
    Used = At;
    return TParse::Whole;
}

} // namespace verandel::single_window

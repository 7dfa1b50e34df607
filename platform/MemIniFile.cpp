#include "platform/MemIniFile.h"

#include "platform/ComponentError.h"

#include <QFile>
#include <QSaveFile>

namespace verandel {

namespace {

bool IsAscii(const QByteArray& s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

[[noreturn]] void Fail(const QString& what, const QString& fileName, const QString& reason)
{
    throw EComponentError(QStringLiteral("%1 %2: %3").arg(what, fileName, reason).toStdString());
}

} // namespace

TMemIniFile::TMemIniFile(const QString& fileName) : FFileName(fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot read"), fileName, file.errorString());
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("Cannot read"), fileName, file.errorString());
    SetText(text);
}

void TMemIniFile::SetText(const QByteArray& text)
{
    FSections.clear();
    qsizetype current = -1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        qsizetype j = i;
        while (j < n && text[j] != '\r' && text[j] != '\n')
            ++j;
        const QByteArray line = text.mid(i, j - i);
        if (j < n && text[j] == '\r' && j + 1 < n && text[j + 1] == '\n')
            j += 2;
        else
            j += 1;
        i = j;
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']') && line.size() >= 2) {
            FSections.append(TSection{line.mid(1, line.size() - 2), {}});
            current = FSections.size() - 1;
            continue;
        }
        if (current >= 0)
            FSections[current].Lines.append(line);
    }
}

QByteArray TMemIniFile::Text() const
{
    QByteArray out;
    for (const TSection& s : FSections) {
        out += '[' + s.Name + "]\r\n";
        for (const QByteArray& line : s.Lines)
            out += line + "\r\n";
        out += "\r\n";
    }
    return out;
}

void TMemIniFile::UpdateFile() const
{
    QSaveFile file(FFileName);
    // Unbuffered: a buffered QSaveFile commits a file cut short by a full disk as a success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(QStringLiteral("Cannot create"), FFileName, file.errorString());
    const QByteArray text = Text();
    qint64 done = 0;
    while (done < text.size()) {
        const qint64 n = file.write(text.constData() + done, text.size() - done);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            Fail(QStringLiteral("Cannot write"), FFileName, reason);
        }
        done += n;
    }
    if (!file.commit())
        Fail(QStringLiteral("Cannot write"), FFileName, file.errorString());
}

bool TMemIniFile::SameName(const QByteArray& a, const QByteArray& b)
{
    if (IsAscii(a) && IsAscii(b)) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (AsciiLower(a[i]) != AsciiLower(b[i]))
                return false;
        return true;
    }
    // Decoded first, so that a trail byte of a double-byte character is never folded.
    return QString::fromLocal8Bit(a).compare(QString::fromLocal8Bit(b), Qt::CaseInsensitive) == 0;
}

QByteArray TMemIniFile::LineName(const QByteArray& line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArray() : line.left(eq);
}

QByteArray TMemIniFile::LineValue(const QByteArray& line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArray() : line.mid(eq + 1);
}

const TMemIniFile::TSection* TMemIniFile::Find(const QByteArray& section) const
{
    for (const TSection& s : FSections)
        if (SameName(s.Name, section))
            return &s;
    return nullptr;
}

TMemIniFile::TSection* TMemIniFile::Find(const QByteArray& section)
{
    return const_cast<TSection*>(std::as_const(*this).Find(section));
}

qsizetype TMemIniFile::IndexOfName(const TSection& s, const QByteArray& name)
{
    for (qsizetype i = 0; i < s.Lines.size(); ++i)
        if (SameName(LineName(s.Lines[i]), name))
            return i;
    return -1;
}

bool TMemIniFile::ValueExists(const QByteArray& section, const QByteArray& name) const
{
    const TSection* s = Find(section);
    return s && IndexOfName(*s, name) >= 0;
}

QByteArray TMemIniFile::ReadString(const QByteArray& section, const QByteArray& name,
                                   const QByteArray& def) const
{
    const TSection* s = Find(section);
    if (!s)
        return def;
    const qsizetype i = IndexOfName(*s, name);
    return i < 0 ? def : LineValue(s->Lines[i]);
}

void TMemIniFile::WriteString(const QByteArray& section, const QByteArray& name,
                              const QByteArray& value)
{
    TSection* s = Find(section);
    if (!s) {
        FSections.append(TSection{section, {}});
        s = &FSections.last();
    }
    const QByteArray line = name + '=' + value;
    const qsizetype i = IndexOfName(*s, name);
    if (i < 0)
        s->Lines.append(line);
    else
        s->Lines[i] = line;
}

void TMemIniFile::DeleteKey(const QByteArray& section, const QByteArray& name)
{
    TSection* s = Find(section);
    if (!s)
        return;
    const qsizetype i = IndexOfName(*s, name);
    if (i >= 0)
        s->Lines.removeAt(i);
}

QList<QByteArray> TMemIniFile::ReadSectionLines(const QByteArray& section) const
{
    const TSection* s = Find(section);
    return s ? s->Lines : QList<QByteArray>();
}

QList<QByteArray> TMemIniFile::ReadSection(const QByteArray& section) const
{
    QList<QByteArray> names;
    if (const TSection* s = Find(section))
        for (const QByteArray& line : s->Lines)
            names.append(LineName(line));
    return names;
}

QList<QByteArray> TMemIniFile::SectionNames() const
{
    QList<QByteArray> names;
    for (const TSection& s : FSections)
        names.append(s.Name);
    return names;
}

} // namespace verandel

#include "platform/MemIniFile.h"

#include "platform/ComponentError.h"
#include "platform/RegularFile.h"
#include "platform/SettingsText.h"

#include <QFile>
#include <QSaveFile>

namespace verandel {

namespace {

bool IsAscii(QByteArrayView s)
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

QByteArrayView NameOf(const QByteArray& line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArrayView() : QByteArrayView(line.constData(), eq);
}

[[noreturn]] void Fail(const QString& what, const QString& fileName, const QString& reason)
{
    throw EComponentError(QStringLiteral("%1 %2: %3").arg(what, fileName, reason).toStdString());
}

} // namespace

TMemIniFile::TMemIniFile(const QString& fileName) : FFileName(fileName)
{
    QFile file(fileName);
    QString reason;
    switch (OpenRegularFile(file, reason)) {
    case TOpenResult::Missing:
        return;
    case TOpenResult::NotRegular:
    case TOpenResult::Failed:
        Fail(QStringLiteral("Cannot read"), fileName, reason);
    case TOpenResult::Opened:
        break;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("Cannot read"), fileName, file.errorString());
    SetText(text);
}

void TMemIniFile::SetText(const QByteArray& text)
{
    FSections.clear();
    FSectionIndex.clear();
    TSection* current = nullptr;
    // A byte order mark, as some editors put in front of a UTF-8 file, is no part of a line.
    qsizetype i = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype n = text.size();
    const char* d = text.constData();
    while (i < n) {
        qsizetype j = i;
        while (j < n && d[j] != '\r' && d[j] != '\n')
            ++j;
        const QByteArrayView line(d + i, j - i);
        if (j < n && d[j] == '\r' && j + 1 < n && d[j + 1] == '\n')
            j += 2;
        else
            j += 1;
        i = j;
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']') && line.size() >= 2) {
            const QByteArray name = line.sliced(1, line.size() - 2).toByteArray();
            const QByteArray key = FoldName(name);
            if (!FSectionIndex.contains(key))
                FSectionIndex.insert(key, FSections.size());
            FSections.append(TSection{name, {}, {}, 0, false});
            current = &FSections.last();
            continue;
        }
        if (current)
            current->Lines.append(line.toByteArray());
    }
}

QByteArray TMemIniFile::Text() const
{
    qsizetype size = 0;
    for (const TSection& s : FSections) {
        size += s.Name.size() + 6;
        for (const QByteArray& line : s.Lines)
            size += line.size() + 2;
    }
    QByteArray out;
    out.reserve(size);
    for (const TSection& s : FSections) {
        out += '[';
        out += s.Name;
        out += "]\r\n";
        for (const QByteArray& line : s.Lines) {
            out += line;
            out += "\r\n";
        }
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
    return DecodeSettingsText(a).compare(DecodeSettingsText(b), Qt::CaseInsensitive) == 0;
}

QByteArray TMemIniFile::FoldName(QByteArrayView name)
{
    if (IsAscii(name)) {
        QByteArray key(name.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < name.size(); ++i)
            key[i] = AsciiLower(name[i]);
        return key;
    }
    // The folding QString::compare applies, one UTF-16 unit at a time (a low surrogate
    // stands for its whole character), each folded unit written as a byte when it is
    // ASCII and as 0xFF and three bytes otherwise, so that ASCII names keep their key.
    QByteArray key;
    const QString s = DecodeSettingsText(name);
    char32_t last = 0;
    for (const QChar c : s) {
        char32_t u = c.unicode();
        if (QChar::isLowSurrogate(u) && QChar::isHighSurrogate(last))
            u = QChar::surrogateToUcs4(char16_t(last), char16_t(u));
        last = c.unicode();
        const char32_t f = QChar::toCaseFolded(u);
        if (f < 0x80) {
            key += char(f);
        } else {
            key += '\xFF';
            key += char((f >> 16) & 0xFF);
            key += char((f >> 8) & 0xFF);
            key += char(f & 0xFF);
        }
    }
    return key;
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
    const auto it = FSectionIndex.constFind(FoldName(section));
    return it == FSectionIndex.cend() ? nullptr : &FSections[*it];
}

TMemIniFile::TSection* TMemIniFile::Find(const QByteArray& section)
{
    const auto it = FSectionIndex.constFind(FoldName(section));
    return it == FSectionIndex.cend() ? nullptr : &FSections[*it];
}

void TMemIniFile::EnsureIndex(const TSection& s)
{
    if (s.Indexed)
        return;
    s.Index.clear();
    s.Index.reserve(s.Lines.size());
    s.Base = 0;
    for (qsizetype i = 0; i < s.Lines.size(); ++i) {
        TSlot& slot = s.Index[FoldName(NameOf(s.Lines[i]))];
        if (slot.Count++ == 0)
            slot.First = i;
    }
    s.Indexed = true;
}

qsizetype TMemIniFile::IndexOfKey(const TSection& s, const QByteArray& key)
{
    EnsureIndex(s);
    const auto it = s.Index.constFind(key);
    return it == s.Index.cend() ? -1 : it->First - s.Base;
}

void TMemIniFile::RemoveLine(TSection& s, qsizetype i, const QByteArray& key)
{
    s.Lines.removeAt(i);
    if (!s.Indexed)
        return;
    if (i == 0) {
        ++s.Base;
    } else if (i < s.Lines.size()) {
        // Every later line moved: cheaper to index again on the next lookup.
        s.Indexed = false;
        s.Index.clear();
        return;
    }
    const auto it = s.Index.find(key);
    if (--it->Count == 0) {
        s.Index.erase(it);
        return;
    }
    // The next line of that name becomes the first; the removed line was at position i.
    for (qsizetype j = i; j < s.Lines.size(); ++j) {
        if (FoldName(NameOf(s.Lines[j])) == key) {
            it->First = j + s.Base;
            return;
        }
    }
    s.Indexed = false;
    s.Index.clear();
}

bool TMemIniFile::ValueExists(const QByteArray& section, const QByteArray& name) const
{
    const TSection* s = Find(section);
    return s && IndexOfKey(*s, FoldName(name)) >= 0;
}

QByteArray TMemIniFile::ReadString(const QByteArray& section, const QByteArray& name, const QByteArray& def) const
{
    const TSection* s = Find(section);
    if (!s)
        return def;
    const qsizetype i = IndexOfKey(*s, FoldName(name));
    return i < 0 ? def : LineValue(s->Lines[i]);
}

void TMemIniFile::WriteString(const QByteArray& section, const QByteArray& name, const QByteArray& value)
{
    TSection* s = Find(section);
    if (!s) {
        FSectionIndex.insert(FoldName(section), FSections.size());
        FSections.append(TSection{section, {}, {}, 0, false});
        s = &FSections.last();
    }
    QByteArray line;
    line.reserve(name.size() + 1 + value.size());
    line += name;
    line += '=';
    line += value;
    EnsureIndex(*s);
    // A name holding "=" matches no line; the new line is indexed by the name it reads as.
    const bool cut = name.contains('=');
    TSlot& slot = s->Index[FoldName(cut ? NameOf(line) : QByteArrayView(name))];
    if (slot.Count > 0 && !cut) {
        // Its name matches, so the line keeps its place in the index.
        s->Lines[slot.First - s->Base] = line;
        return;
    }
    if (slot.Count++ == 0)
        slot.First = s->Lines.size() + s->Base;
    s->Lines.append(line);
}

void TMemIniFile::DeleteKey(const QByteArray& section, const QByteArray& name)
{
    TSection* s = Find(section);
    if (!s)
        return;
    const QByteArray key = FoldName(name);
    const qsizetype i = IndexOfKey(*s, key);
    if (i >= 0)
        RemoveLine(*s, i, key);
}

void TMemIniFile::ClearSection(const QByteArray& section)
{
    TSection* s = Find(section);
    if (!s)
        return;
    s->Lines.clear();
    s->Index.clear();
    s->Base = 0;
    s->Indexed = true;
}

QList<QByteArray> TMemIniFile::ReadSectionLines(const QByteArray& section) const
{
    const TSection* s = Find(section);
    return s ? s->Lines : QList<QByteArray>();
}

QList<QByteArray> TMemIniFile::ReadSection(const QByteArray& section) const
{
    QList<QByteArray> names;
    if (const TSection* s = Find(section)) {
        names.reserve(s->Lines.size());
        for (const QByteArray& line : s->Lines)
            names.append(LineName(line));
    }
    return names;
}

QList<QByteArray> TMemIniFile::ReadSectionValues(const QByteArray& section) const
{
    QList<QByteArray> values;
    const TSection* s = Find(section);
    if (!s || s->Lines.isEmpty())
        return values;
    EnsureIndex(*s);
    values.reserve(s->Lines.size());
    // Without a repeated name every line is the first of its name.
    const bool unique = s->Index.size() == s->Lines.size();
    for (const QByteArray& line : s->Lines)
        values.append(LineValue(unique ? line : s->Lines[IndexOfKey(*s, FoldName(NameOf(line)))]));
    return values;
}

QList<QByteArray> TMemIniFile::SectionNames() const
{
    QList<QByteArray> names;
    for (const TSection& s : FSections)
        names.append(s.Name);
    return names;
}

} // namespace verandel

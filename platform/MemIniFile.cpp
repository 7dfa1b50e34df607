#include "platform/MemIniFile.h"

#include "platform/ComponentError.h"
#include "platform/RegularFile.h"
#include "platform/SettingsText.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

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

bool SameAscii(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// FNV-1a, its bits mixed at the end so that the low ones serve as a table index.
constexpr size_t HashSeed = 14695981039346656037ull;
size_t HashByte(size_t h, char c)
{
    return (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
}
size_t HashEnd(size_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    return h ^ (h >> 33);
}

// A line of the text: where it starts, its size without the line end, where the next begins.
struct TSpan {
    qsizetype Start;
    qsizetype Size;
    qsizetype Next;
};

// A line ends at CR, LF or CR LF.
TSpan LineAt(const char* d, qsizetype n, qsizetype i)
{
    qsizetype j = i;
    while (j < n && d[j] != '\r' && d[j] != '\n')
        ++j;
    return {i, j - i, j < n && d[j] == '\r' && j + 1 < n && d[j + 1] == '\n' ? j + 2 : j + 1};
}

enum class TLineKind { Skipped, Section, Entry };

// Empty lines and comments are skipped; "[name]" opens a section.
TLineKind KindOf(const char* d, const TSpan& line)
{
    if (line.Size == 0 || d[line.Start] == ';')
        return TLineKind::Skipped;
    if (line.Size >= 2 && d[line.Start] == '[' && d[line.Start + line.Size - 1] == ']')
        return TLineKind::Section;
    return TLineKind::Entry;
}

[[noreturn]] void Fail(const QString& what, const QString& fileName, const QString& reason)
{
    throw EComponentError(QStringLiteral("%1 %2: %3").arg(what, fileName, reason).toStdString());
}

} // namespace

// A name as looked up: its hash, and its folded form where it is not plain ASCII.
struct TMemIniFile::TKey {
    explicit TKey(QByteArrayView name) : TKey(name, HashName(name)) { }
    TKey(QByteArrayView name, size_t hash)
        : Name(name), Ascii(IsAscii(name)), Folded(Ascii ? QByteArray() : FoldName(name)), Hash(hash)
    {
    }
    // For a name of the same hash.
    bool Matches(QByteArrayView name) const
    {
        if (Ascii && IsAscii(name))
            return SameAscii(Name, name);
        return (Ascii ? FoldName(Name) : Folded) == FoldName(name);
    }
    QByteArrayView Name;
    bool Ascii;
    QByteArray Folded;
    size_t Hash;
};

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
    FLastSection = -1;
    FBuffer = text;
    const char* d = text.constData();
    const qsizetype n = text.size();
    // A byte order mark, as some editors put in front of a UTF-8 file, is no part of a line.
    const qsizetype first = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The lines of each section are counted first, so that each list is allocated once.
    std::vector<qsizetype> counts;
    for (TSpan line = LineAt(d, n, first); line.Start < n; line = LineAt(d, n, line.Next)) {
        const TLineKind kind = KindOf(d, line);
        if (kind == TLineKind::Section)
            counts.push_back(0);
        else if (kind == TLineKind::Entry && !counts.empty())
            ++counts.back();
    }
    FSections.reserve(counts.size());
    TSection* current = nullptr;
    for (TSpan line = LineAt(d, n, first); line.Start < n; line = LineAt(d, n, line.Next)) {
        switch (KindOf(d, line)) {
        case TLineKind::Skipped:
            break;
        case TLineKind::Section: {
            const QByteArray name(d + line.Start + 1, line.Size - 2);
            const QByteArray key = FoldName(name);
            if (!FSectionIndex.contains(key))
                FSectionIndex.insert(key, qsizetype(FSections.size()));
            current = &FSections.emplace_back();
            current->Name = name;
            current->Lines.reserve(size_t(counts[FSections.size() - 1]));
            break;
        }
        case TLineKind::Entry: {
            if (!current)
                break;
            const char* eq = static_cast<const char*>(std::memchr(d + line.Start, '=', size_t(line.Size)));
            const qsizetype nameSize = eq ? eq - (d + line.Start) : -1;
            const size_t hash = HashName(QByteArrayView(d + line.Start, nameSize < 0 ? 0 : nameSize));
            current->Lines.push_back({line.Start, line.Size, nameSize, hash});
            break;
        }
        }
    }
}

template <class Put>
void TMemIniFile::WriteText(Put&& put) const
{
    for (const TSection& s : FSections)
        Settle(s);
    const char* d = FBuffer.constData();
    for (const TSection& s : FSections) {
        put("[", 1);
        put(s.Name.constData(), s.Name.size());
        put("]\r\n", 3);
        for (qsizetype i = s.Front; i < qsizetype(s.Lines.size()); ++i) {
            put(d + s.Lines[size_t(i)].Pos, s.Lines[size_t(i)].Size);
            put("\r\n", 2);
        }
        put("\r\n", 2);
    }
}

QByteArray TMemIniFile::Text() const
{
    qsizetype size = 0;
    WriteText([&size](const char*, qsizetype n) { size += n; });
    QByteArray out(size, Qt::Uninitialized);
    char* o = out.data();
    WriteText([&o](const char* p, qsizetype n) {
        std::memcpy(o, p, size_t(n));
        o += n;
    });
    return out;
}

void TMemIniFile::UpdateFile() const
{
    QSaveFile file(FFileName);
    // Unbuffered: a buffered QSaveFile commits a file cut short by a full disk as a success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(QStringLiteral("Cannot create"), FFileName, file.errorString());
    const auto writeAll = [&file, this](const char* p, qsizetype n) {
        while (n > 0) {
            const qint64 done = file.write(p, n);
            if (done <= 0) {
                const QString reason = file.errorString();
                file.cancelWriting();
                Fail(QStringLiteral("Cannot write"), FFileName, reason);
            }
            p += done;
            n -= done;
        }
    };
    // Written in pieces, so that a long file is never held twice.
    constexpr qsizetype Piece = 256 * 1024;
    const std::unique_ptr<char[]> piece(new char[Piece]);
    qsizetype used = 0;
    WriteText([&](const char* p, qsizetype n) {
        if (used + n > Piece) {
            writeAll(piece.get(), used);
            used = 0;
        }
        if (n > Piece) {
            writeAll(p, n);
            return;
        }
        std::memcpy(piece.get() + used, p, size_t(n));
        used += n;
    });
    writeAll(piece.get(), used);
    if (!file.commit())
        Fail(QStringLiteral("Cannot write"), FFileName, file.errorString());
}

bool TMemIniFile::SameName(const QByteArray& a, const QByteArray& b)
{
    if (IsAscii(a) && IsAscii(b))
        return SameAscii(a, b);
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

// The hash of the folded name; for ASCII the folding is done on the way.
size_t TMemIniFile::HashName(QByteArrayView name)
{
    size_t h = HashSeed;
    if (IsAscii(name)) {
        for (char c : name)
            h = HashByte(h, AsciiLower(c));
    } else {
        for (char c : FoldName(name))
            h = HashByte(h, c);
    }
    return HashEnd(h);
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

QByteArrayView TMemIniFile::NameOf(const TLine& line) const
{
    return line.NameSize < 0 ? QByteArrayView() : QByteArrayView(FBuffer.constData() + line.Pos, line.NameSize);
}

QByteArrayView TMemIniFile::ValueOf(const TLine& line) const
{
    if (line.NameSize < 0)
        return {};
    return QByteArrayView(FBuffer.constData() + line.Pos + line.NameSize + 1, line.Size - line.NameSize - 1);
}

const TMemIniFile::TSection* TMemIniFile::Find(const QByteArray& section) const
{
    // Runs of reads and writes name one section over and over.
    if (FLastSection >= 0 && FLastSectionName == section)
        return &FSections[size_t(FLastSection)];
    const auto it = FSectionIndex.constFind(FoldName(section));
    if (it == FSectionIndex.cend())
        return nullptr;
    FLastSection = *it;
    FLastSectionName = section;
    return &FSections[size_t(*it)];
}

TMemIniFile::TSection* TMemIniFile::Find(const QByteArray& section)
{
    return const_cast<TSection*>(std::as_const(*this).Find(section));
}

namespace {

// The slots of a long section are far apart in memory: each is fetched some lines ahead.
template <class Table, class Lines>
void FetchAhead([[maybe_unused]] const Table& table, [[maybe_unused]] const Lines& lines, [[maybe_unused]] qsizetype i,
                [[maybe_unused]] qsizetype end)
{
#if defined(__GNUC__)
    constexpr qsizetype Ahead = 8;
    if (i + Ahead < end)
        __builtin_prefetch(&table[lines[size_t(i + Ahead)].Hash & (table.size() - 1)]);
#endif
}

} // namespace

void TMemIniFile::EnsureIndex(const TSection& s) const
{
    if (!s.Indexed) {
        const qsizetype end = qsizetype(s.Lines.size()) - s.Pending;
        EmptyIndex(s, end - s.Front + s.Pending);
        for (qsizetype i = s.Front; i < end; ++i) {
            FetchAhead(s.Slots, s.Lines, i, end);
            Insert(s, i);
        }
    }
    if (s.Pending == 0)
        return;
    const qsizetype end = qsizetype(s.Lines.size());
    qsizetype kept = end - s.Pending;
    s.Pending = 0;
    GrowIndex(s, s.Names + (end - kept));
    for (qsizetype i = kept; i < end; ++i) {
        FetchAhead(s.Slots, s.Lines, i, end);
        const TLine line = s.Lines[size_t(i)];
        const qsizetype slot = SlotOf(s, TKey(NameOf(line), line.Hash));
        if (s.Slots[size_t(slot)].Used()) {
            // Its name matches, so the line takes the place of the first of that name.
            s.Lines[s.Slots[size_t(slot)].Line] = line;
            continue;
        }
        s.Lines[size_t(kept)] = line;
        Insert(s, kept++, slot);
    }
    s.Lines.resize(size_t(kept));
}

void TMemIniFile::Settle(const TSection& s) const
{
    if (s.Pending > 0)
        EnsureIndex(s);
}

namespace {

// Slots for that many names, at most half of them used.
size_t IndexCapacity(qsizetype names)
{
    size_t capacity = 16;
    while (capacity < size_t(names) * 2)
        capacity *= 2;
    return capacity;
}

} // namespace

// An index with room for that many names.
void TMemIniFile::EmptyIndex(const TSection& s, qsizetype names)
{
    s.Slots.assign(IndexCapacity(names), TSlot());
    s.Names = 0;
    s.Indexed = true;
}

void TMemIniFile::GrowIndex(const TSection& s, qsizetype names)
{
    const size_t capacity = IndexCapacity(names);
    if (capacity <= s.Slots.size())
        return;
    std::vector<TSlot> old(capacity);
    old.swap(s.Slots);
    const size_t mask = capacity - 1;
    for (const TSlot& moved : old) {
        if (!moved.Used())
            continue;
        size_t k = moved.Hash & mask;
        while (s.Slots[k].Used())
            k = (k + 1) & mask;
        s.Slots[k] = moved;
    }
}

qsizetype TMemIniFile::SlotOf(const TSection& s, const TKey& key) const
{
    const size_t mask = s.Slots.size() - 1;
    for (size_t k = key.Hash & mask;; k = (k + 1) & mask) {
        const TSlot& slot = s.Slots[k];
        if (!slot.Used() || (slot.Hash == std::uint32_t(key.Hash) && key.Matches(NameOf(s.Lines[slot.Line]))))
            return qsizetype(k);
    }
}

qsizetype TMemIniFile::IndexOfKey(const TSection& s, const TKey& key) const
{
    EnsureIndex(s);
    const TSlot& slot = s.Slots[size_t(SlotOf(s, key))];
    return slot.Used() ? qsizetype(slot.Line) : -1;
}

// Counts the line under its name; the first of its name is the one found.
void TMemIniFile::Insert(const TSection& s, qsizetype line, qsizetype slot) const
{
    if (size_t(s.Names + 1) * 2 > s.Slots.size()) {
        slot = -1;
        GrowIndex(s, s.Names + 1);
    }
    // Beyond any file that fits in memory; keeps line positions and hashes within the slots.
    if (line >= qsizetype(1) << 31)
        throw EComponentError("Too many lines in section " + s.Name.toStdString());
    const TLine& l = s.Lines[size_t(line)];
    if (slot < 0)
        slot = SlotOf(s, TKey(NameOf(l), l.Hash));
    TSlot& found = s.Slots[size_t(slot)];
    if (found.Count++ == 0) {
        found.Line = std::uint32_t(line);
        found.Hash = std::uint32_t(l.Hash);
        ++s.Names;
    }
}

void TMemIniFile::RemoveLine(TSection& s, qsizetype i)
{
    const bool first = i == s.Front, last = i + 1 == qsizetype(s.Lines.size());
    if (!first && !last) {
        // Every later line moves: cheaper to index again on the next lookup.
        s.Lines.erase(s.Lines.begin() + i);
        s.Indexed = false;
        s.Slots.clear();
        return;
    }
    const TLine removed = s.Lines[size_t(i)];
    const TKey key(NameOf(removed), removed.Hash);
    size_t k = s.Indexed ? size_t(SlotOf(s, key)) : 0;
    if (first)
        ++s.Front;
    else
        s.Lines.pop_back();
    if (s.Front == qsizetype(s.Lines.size())) {
        s.Lines.clear();
        s.Front = 0;
    }
    if (!s.Indexed)
        return;
    // The removed line was the first of its name: the next of that name takes its slot.
    if (--s.Slots[k].Count > 0) {
        for (qsizetype j = i + 1; j < qsizetype(s.Lines.size()); ++j) {
            const TLine& l = s.Lines[size_t(j)];
            if (l.Hash == key.Hash && key.Matches(NameOf(l))) {
                s.Slots[k].Line = std::uint32_t(j);
                return;
            }
        }
    }
    // No other line of that name: the slot is freed, and the entries after it that would be
    // found no more move back into it.
    s.Slots[k] = TSlot();
    --s.Names;
    const size_t mask = s.Slots.size() - 1;
    for (size_t next = (k + 1) & mask; s.Slots[next].Used(); next = (next + 1) & mask) {
        const size_t home = s.Slots[next].Hash & mask;
        if (((next - home) & mask) >= ((next - k) & mask)) {
            s.Slots[k] = s.Slots[next];
            s.Slots[next] = TSlot();
            k = next;
        }
    }
}

bool TMemIniFile::ValueExists(const QByteArray& section, const QByteArray& name) const
{
    const TSection* s = Find(section);
    return s && IndexOfKey(*s, TKey(name)) >= 0;
}

QByteArray TMemIniFile::ReadString(const QByteArray& section, const QByteArray& name, const QByteArray& def) const
{
    const TSection* s = Find(section);
    if (!s)
        return def;
    const qsizetype i = IndexOfKey(*s, TKey(name));
    return i < 0 ? def : ValueOf(s->Lines[size_t(i)]).toByteArray();
}

void TMemIniFile::WriteString(const QByteArray& section, const QByteArray& name, const QByteArray& value)
{
    TSection* s = Find(section);
    if (!s) {
        FSectionIndex.insert(FoldName(section), qsizetype(FSections.size()));
        s = &FSections.emplace_back();
        s->Name = section;
    }
    const qsizetype eq = name.indexOf('=');
    const qsizetype nameSize = eq < 0 ? name.size() : eq;
    const qsizetype size = name.size() + 1 + value.size();
    MakeRoom(size);
    const TLine line{FBuffer.size(), size, nameSize, HashName(QByteArrayView(name).first(nameSize))};
    FBuffer.append(name).append('=').append(value);
    if (eq < 0) {
        s->Lines.push_back(line);
        ++s->Pending;
        return;
    }
    // A name holding "=" matches no line; the new line is indexed by the name it reads as.
    EnsureIndex(*s);
    s->Lines.push_back(line);
    Insert(*s, qsizetype(s->Lines.size()) - 1);
}

// Lines replaced, removed or cleared leave their bytes behind. Once those are the most, the
// lines' bytes move to the front and the buffer is used again instead of grown.
void TMemIniFile::MakeRoom(qsizetype bytes)
{
    if (FBuffer.capacity() - FBuffer.size() >= bytes)
        return;
    std::vector<TLine*> lines;
    qsizetype used = 0;
    for (TSection& s : FSections) {
        for (qsizetype i = s.Front; i < qsizetype(s.Lines.size()); ++i) {
            lines.push_back(&s.Lines[size_t(i)]);
            used += s.Lines[size_t(i)].Size;
        }
    }
    if (used <= FBuffer.size() / 2) {
        // In buffer order, each line moves towards the front only.
        std::sort(lines.begin(), lines.end(), [](const TLine* a, const TLine* b) { return a->Pos < b->Pos; });
        char* d = FBuffer.data();
        qsizetype end = 0;
        for (TLine* line : lines) {
            std::memmove(d + end, d + line->Pos, size_t(line->Size));
            line->Pos = end;
            end += line->Size;
        }
        FBuffer.truncate(end);
    }
    // Reserved, so that a long buffer is moved rather than copied.
    if (FBuffer.capacity() - FBuffer.size() < bytes)
        FBuffer.reserve(std::max(FBuffer.size() + bytes, FBuffer.size() * 2));
}

void TMemIniFile::DeleteKey(const QByteArray& section, const QByteArray& name)
{
    TSection* s = Find(section);
    if (!s)
        return;
    const qsizetype i = IndexOfKey(*s, TKey(name));
    if (i >= 0)
        RemoveLine(*s, i);
}

void TMemIniFile::ClearSection(const QByteArray& section)
{
    TSection* s = Find(section);
    if (!s)
        return;
    const qsizetype had = qsizetype(s->Lines.size()) - s->Front;
    s->Lines.clear();
    s->Pending = 0;
    s->Front = 0;
    // A list is mostly written again as long as it was: room for as many names, so that the
    // index need not grow on the way.
    EmptyIndex(*s, had);
}

QList<QByteArray> TMemIniFile::ReadSectionLines(const QByteArray& section) const
{
    QList<QByteArray> lines;
    if (const TSection* s = Find(section)) {
        Settle(*s);
        lines.reserve(qsizetype(s->Lines.size()) - s->Front);
        for (qsizetype i = s->Front; i < qsizetype(s->Lines.size()); ++i)
            lines.append(QByteArray(FBuffer.constData() + s->Lines[size_t(i)].Pos, s->Lines[size_t(i)].Size));
    }
    return lines;
}

QList<QByteArray> TMemIniFile::ReadSection(const QByteArray& section) const
{
    QList<QByteArray> names;
    if (const TSection* s = Find(section)) {
        Settle(*s);
        names.reserve(qsizetype(s->Lines.size()) - s->Front);
        for (qsizetype i = s->Front; i < qsizetype(s->Lines.size()); ++i)
            names.append(NameOf(s->Lines[size_t(i)]).toByteArray());
    }
    return names;
}

TMemIniFile::TSectionValues TMemIniFile::SectionValues(const QByteArray& section) const
{
    TSectionValues values;
    const TSection* s = Find(section);
    if (!s)
        return values;
    EnsureIndex(*s);
    if (qsizetype(s->Lines.size()) == s->Front)
        return values;
    values.FBuffer = FBuffer;
    values.FPairs.reserve(s->Lines.size() - size_t(s->Front));
    // Without a repeated name every line is the first of its name.
    const bool unique = s->Names == qsizetype(s->Lines.size()) - s->Front;
    for (qsizetype i = s->Front; i < qsizetype(s->Lines.size()); ++i) {
        const TLine& line = s->Lines[size_t(i)];
        const TLine& first = unique ? line : s->Lines[size_t(IndexOfKey(*s, TKey(NameOf(line), line.Hash)))];
        values.FPairs.emplace_back(NameOf(line), ValueOf(first));
    }
    return values;
}

QList<QByteArray> TMemIniFile::ReadSectionValues(const QByteArray& section) const
{
    const TSectionValues found = SectionValues(section);
    QList<QByteArray> values;
    values.reserve(found.Count());
    for (qsizetype i = 0; i < found.Count(); ++i)
        values.append(found.Value(i).toByteArray());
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

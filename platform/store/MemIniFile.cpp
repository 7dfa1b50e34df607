#include "platform/store/MemIniFile.h"

#include "platform/system/ComponentError.h"
#include "platform/system/RegularFile.h"
#include "platform/store/SettingsText.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace verandel {

namespace {

bool IsAscii(QByteArrayView S)
{
    for (char c : S)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char AsciiLower(char C)
{
    return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C;
}

bool SameAscii(QByteArrayView A, QByteArrayView B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i)
        if (AsciiLower(A[i]) != AsciiLower(B[i]))
            return false;
    return true;
}

// A line of the text: where it starts, its size without the line end, where the next begins.
struct TSpan {
    qsizetype Start;
    qsizetype Size;
    qsizetype Next;
};

// A line ends at CR, LF or CR LF.
TSpan LineAt(const char* D, qsizetype N, qsizetype I)
{
    qsizetype j = I;
    while (j < N && D[j] != '\r' && D[j] != '\n')
        ++j;
    return {I, j - I, j < N && D[j] == '\r' && j + 1 < N && D[j + 1] == '\n' ? j + 2 : j + 1};
}

enum class TLineKind { Skipped, Section, Entry };

// Empty lines and comments are skipped; "[name]" opens a section.
TLineKind KindOf(const char* D, const TSpan& Line)
{
    if (Line.Size == 0 || D[Line.Start] == ';')
        return TLineKind::Skipped;
    if (Line.Size >= 2 && D[Line.Start] == '[' && D[Line.Start + Line.Size - 1] == ']')
        return TLineKind::Section;
    return TLineKind::Entry;
}

[[noreturn]] void Fail(const QString& What, const QString& FileName, const QString& Reason)
{
    throw EComponentError(QStringLiteral("%1 %2: %3").arg(What, FileName, Reason).toStdString());
}

} // namespace

TMemIniFile::TMemIniFile(const QString& FileName) : FFileName(FileName)
{
    QFile file(FileName);
    QString reason;
    switch (OpenRegularFile(file, reason)) {
    case TOpenResult::Missing:
        return;
    case TOpenResult::NotRegular:
    case TOpenResult::Failed:
        Fail(QStringLiteral("Cannot read"), FileName, reason);
    case TOpenResult::Opened:
        break;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("Cannot read"), FileName, file.errorString());
    SetText(text);
}

void TMemIniFile::SetText(const QByteArray& Text)
{
    FSections.clear();
    FSectionIndex.clear();
    FLastSection = -1;
    FBuffer = Text;
    const char* d = Text.constData();
    const qsizetype n = Text.size();
    // A byte order mark, as some editors put in front of a UTF-8 file, is no part of a line.
    const qsizetype first = Text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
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
            const TFolded key = FoldName(name);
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
            current->Lines.push_back({line.Start, line.Size, eq ? eq - (d + line.Start) : -1});
            break;
        }
        }
    }
}

template <class TPut>
void TMemIniFile::WriteText(TPut&& Put) const
{
    const char* d = FBuffer.constData();
    for (const TSection& s : FSections) {
        Put("[", 1);
        Put(s.Name.constData(), s.Name.size());
        Put("]\r\n", 3);
        for (const TLine& line : s.Lines) {
            Put(d + line.Pos, line.Size);
            Put("\r\n", 2);
        }
        Put("\r\n", 2);
    }
}

QByteArray TMemIniFile::Text() const
{
    qsizetype size = 0;
    WriteText([&size](const char*, qsizetype N) { size += N; });
    QByteArray out(size, Qt::Uninitialized);
    char* o = out.data();
    WriteText([&o](const char* P, qsizetype N) {
        std::memcpy(o, P, size_t(N));
        o += N;
    });
    return out;
}

void TMemIniFile::UpdateFile() const
{
    QSaveFile file(FFileName);
    // Unbuffered: a buffered QSaveFile commits a file cut short by a full disk as a success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(QStringLiteral("Cannot create"), FFileName, file.errorString());
    const auto writeAll = [&file, this](const char* P, qsizetype N) {
        while (N > 0) {
            const qint64 done = file.write(P, N);
            if (done <= 0) {
                const QString reason = file.errorString();
                file.cancelWriting();
                Fail(QStringLiteral("Cannot write"), FFileName, reason);
            }
            P += done;
            N -= done;
        }
    };
    // Written in pieces, so that a long file is never held twice.
    constexpr qsizetype Piece = 256 * 1024;
    const std::unique_ptr<char[]> piece(new char[Piece]);
    qsizetype used = 0;
    WriteText([&](const char* P, qsizetype N) {
        if (used + N > Piece) {
            writeAll(piece.get(), used);
            used = 0;
        }
        if (N > Piece) {
            writeAll(P, N);
            return;
        }
        std::memcpy(piece.get() + used, P, size_t(N));
        used += N;
    });
    writeAll(piece.get(), used);
    if (!file.commit())
        Fail(QStringLiteral("Cannot write"), FFileName, file.errorString());
}

bool TMemIniFile::SameName(const QByteArray& A, const QByteArray& B)
{
    if (IsAscii(A) && IsAscii(B))
        return SameAscii(A, B);
    // Decoded first, so that a trail byte of a double-byte character is never folded.
    return DecodeSettingsText(A).compare(DecodeSettingsText(B), Qt::CaseInsensitive) == 0;
}

TMemIniFile::TFolded TMemIniFile::FoldName(QByteArrayView Name)
{
    if (IsAscii(Name)) {
        std::string key(size_t(Name.size()), '\0');
        for (qsizetype i = 0; i < Name.size(); ++i)
            key[size_t(i)] = AsciiLower(Name[i]);
        return {std::move(key)};
    }
    // The folding QString::compare applies, one UTF-16 unit at a time (a low surrogate
    // stands for its whole character), each folded unit written as a byte when it is
    // ASCII and as 0xFF and three bytes otherwise, so that ASCII names keep their key.
    std::string key;
    const QString s = DecodeSettingsText(Name);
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
    return {std::move(key)};
}

QByteArray TMemIniFile::LineName(const QByteArray& Line)
{
    const qsizetype eq = Line.indexOf('=');
    return eq < 0 ? QByteArray() : Line.left(eq);
}

QByteArray TMemIniFile::LineValue(const QByteArray& Line)
{
    const qsizetype eq = Line.indexOf('=');
    return eq < 0 ? QByteArray() : Line.mid(eq + 1);
}

QByteArrayView TMemIniFile::NameOf(const TLine& Line) const
{
    return Line.NameSize < 0 ? QByteArrayView() : QByteArrayView(FBuffer.constData() + Line.Pos, Line.NameSize);
}

QByteArrayView TMemIniFile::ValueOf(const TLine& Line) const
{
    if (Line.NameSize < 0)
        return {};
    return QByteArrayView(FBuffer.constData() + Line.Pos + Line.NameSize + 1, Line.Size - Line.NameSize - 1);
}

const TMemIniFile::TSection* TMemIniFile::Find(const QByteArray& Section) const
{
    // Runs of reads and writes name one section over and over.
    if (FLastSection >= 0 && FLastSectionName == Section)
        return &FSections[size_t(FLastSection)];
    const auto it = FSectionIndex.constFind(FoldName(Section));
    if (it == FSectionIndex.cend())
        return nullptr;
    FLastSection = *it;
    FLastSectionName = Section;
    return &FSections[size_t(*it)];
}

TMemIniFile::TSection* TMemIniFile::Find(const QByteArray& Section)
{
    return const_cast<TSection*>(std::as_const(*this).Find(Section));
}

void TMemIniFile::EnsureIndex(const TSection& S) const
{
    // Moved, not copied, when the list of sections grows.
    static_assert(std::is_nothrow_move_constructible_v<TSection>);
    if (S.Indexed)
        return;
    S.Index.reserve(qsizetype(S.Lines.size()));
    for (qsizetype i = 0; i < qsizetype(S.Lines.size()); ++i) {
        TFirst& first = S.Index[FoldName(NameOf(S.Lines[size_t(i)]))];
        if (first.Line < 0)
            first.Line = i;
    }
    S.Indexed = true;
}

qsizetype TMemIniFile::IndexOfKey(const TSection& S, QByteArrayView Name) const
{
    EnsureIndex(S);
    const auto it = S.Index.constFind(FoldName(Name));
    return it == S.Index.cend() ? -1 : it->Line;
}

bool TMemIniFile::ValueExists(const QByteArray& Section, const QByteArray& Name) const
{
    const TSection* s = Find(Section);
    return s && IndexOfKey(*s, Name) >= 0;
}

QByteArray TMemIniFile::ReadString(const QByteArray& Section, const QByteArray& Name, const QByteArray& Def) const
{
    const TSection* s = Find(Section);
    if (!s)
        return Def;
    const qsizetype i = IndexOfKey(*s, Name);
    return i < 0 ? Def : ValueOf(s->Lines[size_t(i)]).toByteArray();
}

void TMemIniFile::WriteString(const QByteArray& Section, const QByteArray& Name, const QByteArray& Value)
{
    TSection* s = Find(Section);
    if (!s) {
        FSectionIndex.insert(FoldName(Section), qsizetype(FSections.size()));
        s = &FSections.emplace_back();
        s->Name = Section;
    }
    // A name holding "=" matches no line; the new line is indexed by the name it reads as.
    const qsizetype eq = Name.indexOf('=');
    const qsizetype nameSize = eq < 0 ? Name.size() : eq;
    const qsizetype size = Name.size() + 1 + Value.size();
    MakeRoom(size);
    EnsureIndex(*s);
    TFirst& first = s->Index[FoldName(QByteArrayView(Name).first(nameSize))];
    const TLine line{FBuffer.size(), size, nameSize};
    FBuffer.append(Name).append('=').append(Value);
    if (first.Line >= 0 && eq < 0) {
        s->Lines[size_t(first.Line)] = line;
        return;
    }
    if (first.Line < 0)
        first.Line = qsizetype(s->Lines.size());
    s->Lines.push_back(line);
}

// Lines replaced, removed or cleared leave their bytes behind. Once those are the most, the
// lines' bytes move to the front and the buffer is used again instead of grown.
void TMemIniFile::MakeRoom(qsizetype Bytes)
{
    if (FBuffer.capacity() - FBuffer.size() >= Bytes)
        return;
    std::vector<TLine*> lines;
    qsizetype used = 0;
    for (TSection& s : FSections) {
        for (TLine& line : s.Lines) {
            lines.push_back(&line);
            used += line.Size;
        }
    }
    if (used <= FBuffer.size() / 2) {
        // In buffer order, each line moves towards the front only.
        std::sort(lines.begin(), lines.end(), [](const TLine* A, const TLine* B) { return A->Pos < B->Pos; });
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
    if (FBuffer.capacity() - FBuffer.size() < Bytes)
        FBuffer.reserve(std::max(FBuffer.size() + Bytes, FBuffer.size() * 2));
}

void TMemIniFile::DeleteKey(const QByteArray& Section, const QByteArray& Name)
{
    TSection* s = Find(Section);
    if (!s)
        return;
    EnsureIndex(*s);
    const auto it = s->Index.constFind(FoldName(Name));
    if (it == s->Index.cend())
        return;
    const qsizetype i = it->Line;
    if (i + 1 == qsizetype(s->Lines.size())) {
        // The last line, so the only one of its name.
        s->Index.erase(it);
    } else {
        // Later lines move, and a later line of that name may become the first: indexed
        // again on the next lookup.
        s->Index.clear();
        s->Indexed = false;
    }
    s->Lines.erase(s->Lines.begin() + i);
}

void TMemIniFile::ClearSection(const QByteArray& Section)
{
    TSection* s = Find(Section);
    if (!s)
        return;
    const qsizetype had = qsizetype(s->Lines.size());
    s->Lines.clear();
    s->Index.clear();
    // A list is mostly written again as long as it was: room for as many names, so that the
    // index need not grow on the way.
    s->Index.reserve(had);
    s->Indexed = true;
}

QList<QByteArray> TMemIniFile::ReadSectionLines(const QByteArray& Section) const
{
    QList<QByteArray> lines;
    if (const TSection* s = Find(Section)) {
        lines.reserve(qsizetype(s->Lines.size()));
        for (const TLine& line : s->Lines)
            lines.append(QByteArray(FBuffer.constData() + line.Pos, line.Size));
    }
    return lines;
}

QList<QByteArray> TMemIniFile::ReadSection(const QByteArray& Section) const
{
    QList<QByteArray> names;
    if (const TSection* s = Find(Section)) {
        names.reserve(qsizetype(s->Lines.size()));
        for (const TLine& line : s->Lines)
            names.append(NameOf(line).toByteArray());
    }
    return names;
}

TMemIniFile::TSectionValues TMemIniFile::SectionValues(const QByteArray& Section) const
{
    TSectionValues values;
    const TSection* s = Find(Section);
    if (!s || s->Lines.empty())
        return values;
    EnsureIndex(*s);
    values.FBuffer = FBuffer;
    values.FPairs.reserve(s->Lines.size());
    // Without a repeated name every line is the first of its name.
    const bool unique = s->Index.size() == qsizetype(s->Lines.size());
    for (const TLine& line : s->Lines) {
        const TLine& first = unique ? line : s->Lines[size_t(s->Index.value(FoldName(NameOf(line))).Line)];
        values.FPairs.emplace_back(NameOf(line), ValueOf(first));
    }
    return values;
}

QList<QByteArray> TMemIniFile::ReadSectionValues(const QByteArray& Section) const
{
    const TSectionValues found = SectionValues(Section);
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

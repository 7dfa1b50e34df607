#include "platform/store/ObjectText.h"

#include <QMetaEnum>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <cstring>
#include <limits>
#include <optional>

namespace verandel {

TPropClass Classify(const QMetaProperty& P)
{
    if (P.isEnumType())
        return P.isFlagType() ? TPropClass::Flags : TPropClass::Enum;
    const QMetaType t = P.metaType();
    switch (t.id()) {
    case QMetaType::Bool:
        return TPropClass::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TPropClass::Integer;
    case QMetaType::QChar:
        return TPropClass::Char;
    case QMetaType::Float:
    case QMetaType::Double:
        return TPropClass::Float;
    case QMetaType::QString:
        return TPropClass::String;
    case QMetaType::QByteArray:
        return TPropClass::Bytes;
    case QMetaType::QStringList:
        return TPropClass::StringList;
    default:
        break;
    }
    if (t.flags() & QMetaType::PointerToQObject)
        return TPropClass::Object;
    return TPropClass::None;
}

namespace {

// Whether an integer names one of the values of a (non-flag) enumeration property: as
// declared, as read back through a narrower type, or as the unsigned form the reader uses.
bool IsEnumValue(const QMetaProperty& P, qint64 Value)
{
    const QMetaEnum e = P.enumerator();
    const int size = int(P.metaType().sizeOf());
    for (int i = 0; i < e.keyCount(); ++i) {
        const int v = e.value(i);
        const qint64 stored = size == 1 ? qint64(qint8(v)) : size == 2 ? qint64(qint16(v)) : qint64(v);
        if (Value == v || Value == stored || Value == qint64(quint32(v)))
            return true;
    }
    return false;
}

bool IsStored(const QMetaProperty& P)
{
    if (qstrcmp(P.name(), "objectName") == 0 || !P.isReadable() || !P.isStored() || !P.isDesignable())
        return false;
    // An object property is entered, not replaced, so it needs no setter.
    return P.isWritable() || Classify(P) == TPropClass::Object;
}

QString ClassName(const QObject* Obj)
{
    QString name = QString::fromLatin1(Obj->metaObject()->className());
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// ---------------------------------------------------------------- writing

QString QuoteString(const QString& S)
{
    if (S.isEmpty())
        return QStringLiteral("''");
    QString out;
    bool quoted = false;
    for (QChar c : S) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F) {
            if (!quoted) {
                out += QLatin1Char('\'');
                quoted = true;
            }
            out += c;
            if (u == '\'')
                out += c;
        } else {
            if (quoted) {
                out += QLatin1Char('\'');
                quoted = false;
            }
            out += QLatin1Char('#') + QString::number(u);
        }
    }
    if (quoted)
        out += QLatin1Char('\'');
    return out;
}

QString FlagsText(const QMetaEnum& E, qint64 Value)
{
    QStringList names;
    qint64 rest = Value;
    for (int i = 0; i < E.keyCount(); ++i) {
        const qint64 v = static_cast<unsigned int>(E.value(i));
        if (v != 0 && (Value & v) == v && (rest & v) != 0) {
            names.append(QString::fromLatin1(E.key(i)));
            rest &= ~v;
        }
    }
    if (rest != 0)
        return QString();
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void WriteProperties(const QObject* Obj, const QString& Prefix, QStringList& Lines, QSet<const QObject*>& Path)
{
    if (Path.contains(Obj))
        return;
    Path.insert(Obj);
    const QMetaObject* meta = Obj->metaObject();
    const QString indent(2, QLatin1Char(' '));
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!IsStored(p))
            continue;
        const QString name = Prefix + QString::fromLatin1(p.name());
        const QString head = indent + name + QStringLiteral(" = ");
        const TPropClass kind = Classify(p);
        const QVariant v = p.read(Obj);
        switch (kind) {
        case TPropClass::None:
        case TPropClass::Bytes:
            break;
        case TPropClass::Bool:
            Lines.append(head + (v.toBool() ? QStringLiteral("True") : QStringLiteral("False")));
            break;
        case TPropClass::Integer:
            if (p.metaType().id() == QMetaType::ULongLong)
                Lines.append(head + QString::number(v.toULongLong()));
            else
                Lines.append(head + QString::number(ReadIntegral(Obj, p)));
            break;
        case TPropClass::Char:
            Lines.append(head + QuoteString(QString(v.value<QChar>())));
            break;
        case TPropClass::Enum: {
            const qint64 value = ReadIntegral(Obj, p);
            const char* key = p.enumerator().valueToKey(int(value));
            Lines.append(head + (key ? QString::fromLatin1(key) : QString::number(value)));
            break;
        }
        case TPropClass::Flags: {
            const qint64 value = ReadIntegral(Obj, p);
            const QString text = FlagsText(p.enumerator(), value);
            Lines.append(head + (text.isEmpty() ? QString::number(value) : text));
            break;
        }
        case TPropClass::Float:
            Lines.append(head + QString::number(v.toDouble(), 'g', 17));
            break;
        case TPropClass::String:
            Lines.append(head + QuoteString(v.toString()));
            break;
        case TPropClass::StringList: {
            const QStringList list = v.toStringList();
            if (list.isEmpty()) {
                Lines.append(head + QStringLiteral("()"));
                break;
            }
            Lines.append(head + QLatin1Char('('));
            for (qsizetype k = 0; k < list.size(); ++k)
                Lines.append(indent + indent + QuoteString(list[k])
                             + (k + 1 == list.size() ? QStringLiteral(")") : QString()));
            break;
        }
        case TPropClass::Object:
            if (const QObject* child = v.value<QObject*>())
                WriteProperties(child, name + QLatin1Char('.'), Lines, Path);
            break;
        }
    }
    Path.remove(Obj);
}

// ---------------------------------------------------------------- reading

enum class TTok { End, Ident, Integer, Float, String, Symbol };

struct TToken {
    TTok Kind = TTok::End;
    QString Text; // identifier, symbol, or the string's value
    qint64 Int = 0;
    double Float = 0;
    int Line = 0;
};

class TParser {
public:
    TParser(const QStringList& Lines) : FLines(Lines) { Next(); }

    [[noreturn]] void Error(const QString& Message, int Line = -1) const
    {
        const int n = Line < 0 ? FTok.Line : Line;
        QString text = QStringLiteral("Object text, line %1: %2").arg(n).arg(Message);
        if (n >= 1 && n <= FLines.size())
            text += QStringLiteral(" (\"%1\")").arg(FLines[n - 1].trimmed());
        throw EObjectTextError(text.toStdString());
    }

    const TToken& Tok() const { return FTok; }

    void Next() { FTok = Scan(); }

    bool IsSymbol(char16_t C) const { return FTok.Kind == TTok::Symbol && FTok.Text == QChar(C); }

    void Expect(char16_t C)
    {
        if (!IsSymbol(C))
            Error(QStringLiteral("'%1' expected").arg(QChar(C)));
        Next();
    }

    QString ExpectIdent()
    {
        if (FTok.Kind != TTok::Ident)
            Error(QStringLiteral("identifier expected"));
        QString s = FTok.Text;
        Next();
        return s;
    }

    // A string value: pieces joined with "+", possibly over several lines.
    QString ReadString()
    {
        if (FTok.Kind != TTok::String)
            Error(QStringLiteral("string expected"));
        QString s = FTok.Text;
        Next();
        while (IsSymbol('+')) {
            Next();
            if (FTok.Kind != TTok::String)
                Error(QStringLiteral("string expected"));
            s += FTok.Text;
            Next();
        }
        return s;
    }

private:
    QChar Peek(int Ahead = 0) const
    {
        if (FRow >= FLines.size())
            return QChar();
        const QString& l = FLines[FRow];
        return FCol + Ahead < l.size() ? l[FCol + Ahead] : QChar();
    }

    TToken Scan()
    {
        // Skip blanks and line ends.
        while (FRow < FLines.size()) {
            const QString& l = FLines[FRow];
            while (FCol < l.size() && (l[FCol] == QLatin1Char(' ') || l[FCol] == QLatin1Char('\t')))
                ++FCol;
            if (FCol < l.size())
                break;
            ++FRow;
            FCol = 0;
        }
        TToken t;
        t.Line = FRow + 1;
        if (FRow >= FLines.size()) {
            t.Line = int(FLines.size());
            return t;
        }
        const QString& l = FLines[FRow];
        const QChar c = l[FCol];
        const bool minusInf = c == QLatin1Char('-') && l.mid(FCol, 4) == QLatin1String("-inf");
        if (c.isLetter() || c == QLatin1Char('_') || minusInf) {
            const qsizetype start = FCol;
            if (minusInf)
                ++FCol;
            while (FCol < l.size()
                   && (l[FCol].isLetterOrNumber() || l[FCol] == QLatin1Char('_') || l[FCol] == QLatin1Char('.')))
                ++FCol;
            t.Kind = TTok::Ident;
            t.Text = l.mid(start, FCol - start);
            return t;
        }
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && Peek(1).isDigit())
            || (c == QLatin1Char('$'))) {
            return ScanNumber(t, l);
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            ScanString(t, l);
            return t;
        }
        if (QStringLiteral("=()[],+").contains(c)) {
            t.Kind = TTok::Symbol;
            t.Text = c;
            ++FCol;
            return t;
        }
        FTok.Line = t.Line;
        Error(QStringLiteral("unexpected character '%1'").arg(c));
    }

    TToken ScanNumber(TToken& T, const QString& L)
    {
        const qsizetype start = FCol;
        bool ok = false;
        if (L[FCol] == QLatin1Char('$')) {
            ++FCol;
            while (FCol < L.size() && isxdigit(L[FCol].toLatin1()) && L[FCol].unicode() < 0x80)
                ++FCol;
            T.Kind = TTok::Integer;
            T.Int = L.mid(start + 1, FCol - start - 1).toLongLong(&ok, 16);
        } else {
            ++FCol;
            bool isFloat = false;
            while (FCol < L.size()) {
                const QChar d = L[FCol];
                if (d.isDigit() && d.unicode() < 0x80) {
                    ++FCol;
                } else if (d == QLatin1Char('.') || d == QLatin1Char('e') || d == QLatin1Char('E')) {
                    isFloat = true;
                    ++FCol;
                    if ((d == QLatin1Char('e') || d == QLatin1Char('E')) && FCol < L.size()
                        && (L[FCol] == QLatin1Char('-') || L[FCol] == QLatin1Char('+')))
                        ++FCol;
                } else {
                    break;
                }
            }
            const QString text = L.mid(start, FCol - start);
            if (isFloat) {
                T.Kind = TTok::Float;
                T.Float = text.toDouble(&ok);
            } else {
                T.Kind = TTok::Integer;
                T.Int = text.toLongLong(&ok);
                if (!ok) { // beyond qint64: only an unsigned 64-bit value
                    T.Int = qint64(text.toULongLong(&ok));
                }
            }
        }
        if (!ok) {
            FTok.Line = T.Line;
            Error(QStringLiteral("invalid number"));
        }
        return T;
    }

    void ScanString(TToken& T, const QString& L)
    {
        T.Kind = TTok::String;
        while (FCol < L.size()) {
            const QChar c = L[FCol];
            if (c == QLatin1Char('\'')) {
                ++FCol;
                for (;;) {
                    if (FCol >= L.size()) {
                        FTok.Line = T.Line;
                        Error(QStringLiteral("unterminated string"));
                    }
                    if (L[FCol] == QLatin1Char('\'')) {
                        if (FCol + 1 < L.size() && L[FCol + 1] == QLatin1Char('\'')) {
                            T.Text += QLatin1Char('\'');
                            FCol += 2;
                            continue;
                        }
                        ++FCol;
                        break;
                    }
                    T.Text += L[FCol++];
                }
            } else if (c == QLatin1Char('#')) {
                const qsizetype start = ++FCol;
                while (FCol < L.size() && L[FCol].isDigit() && L[FCol].unicode() < 0x80)
                    ++FCol;
                bool ok = false;
                const uint code = L.mid(start, FCol - start).toUInt(&ok);
                if (!ok || code > 0xFFFF) {
                    FTok.Line = T.Line;
                    Error(QStringLiteral("invalid character code"));
                }
                T.Text += QChar(char16_t(code));
            } else {
                break;
            }
        }
    }

    const QStringList& FLines;
    qsizetype FRow = 0;
    qsizetype FCol = 0;
    TToken FTok;
};

qint64 EnumValue(TParser& P, const QMetaEnum& E, const QString& Key, int Line)
{
    for (int i = 0; i < E.keyCount(); ++i)
        if (Key.compare(QLatin1String(E.key(i)), Qt::CaseInsensitive) == 0)
            return static_cast<unsigned int>(E.value(i));
    P.Error(QStringLiteral("no value %1 in %2").arg(Key, QLatin1String(E.name())), Line);
}

QVariant ReadBool(TParser& P)
{
    const TToken& tok = P.Tok();
    QVariant v;
    if (tok.Kind == TTok::Ident && tok.Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        v = true;
    else if (tok.Kind == TTok::Ident && tok.Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        v = false;
    else
        P.Error(QStringLiteral("True or False expected"));
    P.Next();
    return v;
}

// An integer, or for an enumeration one of its names.
QVariant ReadInteger(TParser& P, const QMetaProperty& Prop, bool IsEnum)
{
    const TToken& tok = P.Tok();
    QVariant v;
    if (tok.Kind == TTok::Integer) {
        if (IsEnum && !IsEnumValue(Prop, tok.Int))
            P.Error(QStringLiteral("no value %1 in %2").arg(tok.Int).arg(QLatin1String(Prop.enumerator().name())),
                    tok.Line);
        v = tok.Int;
    } else if (IsEnum && tok.Kind == TTok::Ident)
        v = EnumValue(P, Prop.enumerator(), tok.Text, tok.Line);
    else
        P.Error(QStringLiteral("integer expected"));
    P.Next();
    return v;
}

// An integer, or the flags' names in brackets: [fA, fB].
QVariant ReadFlags(TParser& P, const QMetaProperty& Prop)
{
    if (P.Tok().Kind == TTok::Integer) {
        const QVariant v = P.Tok().Int;
        P.Next();
        return v;
    }
    P.Expect('[');
    qint64 bits = 0;
    if (!P.IsSymbol(']')) {
        for (;;) {
            const int at = P.Tok().Line;
            bits |= EnumValue(P, Prop.enumerator(), P.ExpectIdent(), at);
            if (!P.IsSymbol(','))
                break;
            P.Next();
        }
    }
    P.Expect(']');
    return QVariant(bits);
}

QVariant ReadFloat(TParser& P)
{
    const TToken& tok = P.Tok();
    QVariant v;
    if (tok.Kind == TTok::Integer)
        v = double(tok.Int);
    else if (tok.Kind == TTok::Float)
        v = tok.Float;
    else if (tok.Kind == TTok::Ident && tok.Text == QLatin1String("inf"))
        v = std::numeric_limits<double>::infinity();
    else if (tok.Kind == TTok::Ident && tok.Text == QLatin1String("-inf"))
        v = -std::numeric_limits<double>::infinity();
    else if (tok.Kind == TTok::Ident && tok.Text == QLatin1String("nan"))
        v = std::numeric_limits<double>::quiet_NaN();
    else
        P.Error(QStringLiteral("number expected"));
    P.Next();
    return v;
}

// Strings in parentheses: ('a' 'b').
QVariant ReadStringList(TParser& P)
{
    P.Expect('(');
    QStringList list;
    while (!P.IsSymbol(')')) {
        if (P.Tok().Kind == TTok::End)
            P.Error(QStringLiteral("')' expected"));
        list.append(P.ReadString());
    }
    P.Next();
    return list;
}

QVariant ReadValue(TParser& P, const QMetaProperty& Prop, int Line)
{
    const TPropClass kind = Classify(Prop);
    switch (kind) {
    case TPropClass::Bool:
        return ReadBool(P);
    case TPropClass::Integer:
    case TPropClass::Enum:
        return ReadInteger(P, Prop, kind == TPropClass::Enum);
    case TPropClass::Flags:
        return ReadFlags(P, Prop);
    case TPropClass::Char: {
        const QString s = P.ReadString();
        if (s.size() != 1)
            P.Error(QStringLiteral("one character expected"), Line);
        return QVariant(s[0]);
    }
    case TPropClass::Float:
        return ReadFloat(P);
    case TPropClass::String:
        return P.ReadString();
    case TPropClass::StringList:
        return ReadStringList(P);
    case TPropClass::None:
    case TPropClass::Bytes:
    case TPropClass::Object:
        break;
    }
    P.Error(QStringLiteral("property %1 cannot be set from text").arg(QLatin1String(Prop.name())), Line);
}

void SetProperty(TParser& P, QObject* Root, const QString& Path, int Line)
{
    const QStringList parts = Path.split(QLatin1Char('.'));
    QObject* obj = Root;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QMetaProperty prop = FindProperty(obj->metaObject(), parts[i]);
        if (!prop.isValid() || !IsStored(prop))
            P.Error(QStringLiteral("property %1 does not exist").arg(Path), Line);
        if (i + 1 < parts.size()) {
            if (Classify(prop) != TPropClass::Object)
                P.Error(QStringLiteral("property %1 does not exist").arg(Path), Line);
            obj = prop.read(obj).value<QObject*>();
            if (!obj)
                P.Error(QStringLiteral("%1 holds no object").arg(parts[i]), Line);
            continue;
        }
        const QVariant v = ReadValue(P, prop, Line);
        const TPropClass kind = Classify(prop);
        const bool ok = (kind == TPropClass::Integer || kind == TPropClass::Enum || kind == TPropClass::Flags)
            ? WriteIntegral(obj, prop, v.toLongLong())
            : prop.write(obj, v);
        if (!ok)
            P.Error(QStringLiteral("property %1 refused the value").arg(Path), Line);
    }
}

} // namespace

QMetaProperty FindProperty(const QMetaObject* Meta, const QString& Name)
{
    if (!Meta || Name.isEmpty())
        return QMetaProperty();
    const QByteArray latin = Name.toLatin1();
    const int exact = Meta->indexOfProperty(latin.constData());
    if (exact >= 0)
        return Meta->property(exact);
    for (int i = 0; i < Meta->propertyCount(); ++i) {
        const QMetaProperty p = Meta->property(i);
        if (Name.compare(QLatin1String(p.name()), Qt::CaseInsensitive) == 0)
            return p;
    }
    return QMetaProperty();
}

namespace {

// An enumeration's value as its own size holds it.
template <class T>
qint64 SizedValue(const void* Data)
{
    T x;
    std::memcpy(&x, Data, sizeof x);
    return x;
}

template <class T>
QVariant SizedVariant(QMetaType Type, qint64 Value)
{
    const T x = T(Value);
    return QVariant(Type, &x);
}

std::optional<QVariant> EnumVariant(QMetaType Type, qint64 Value)
{
    switch (Type.sizeOf()) {
    case 1:
        return SizedVariant<qint8>(Type, Value);
    case 2:
        return SizedVariant<qint16>(Type, Value);
    case 4:
        return SizedVariant<qint32>(Type, Value);
    case 8:
        return SizedVariant<qint64>(Type, Value);
    default:
        return std::nullopt;
    }
}

// Value in the integral type TypeId, as a property of that type takes it.
std::optional<QVariant> IntegralVariant(int TypeId, qint64 Value)
{
    switch (TypeId) {
    case QMetaType::Bool:
        return QVariant(Value != 0);
    case QMetaType::Int:
        return QVariant(int(Value));
    case QMetaType::UInt:
        return QVariant(uint(Value));
    case QMetaType::Short:
        return QVariant::fromValue(short(Value));
    case QMetaType::UShort:
        return QVariant::fromValue(ushort(Value));
    case QMetaType::Char:
        return QVariant::fromValue(char(Value));
    case QMetaType::SChar:
        return QVariant::fromValue(static_cast<signed char>(Value));
    case QMetaType::UChar:
        return QVariant::fromValue(uchar(Value));
    case QMetaType::Long:
        return QVariant::fromValue(long(Value));
    case QMetaType::ULong:
        return QVariant::fromValue(ulong(Value));
    case QMetaType::LongLong:
        return QVariant(qlonglong(Value));
    case QMetaType::ULongLong:
        return QVariant(qulonglong(Value));
    case QMetaType::QChar:
        return QVariant(QChar(char16_t(Value)));
    default:
        return std::nullopt;
    }
}

} // namespace

qint64 ReadIntegral(const QObject* Obj, const QMetaProperty& Prop)
{
    const QVariant v = Prop.read(Obj);
    if (Prop.isEnumType() && v.isValid()) {
        const void* d = v.constData();
        switch (v.metaType().sizeOf()) {
        case 1:
            return SizedValue<qint8>(d);
        case 2:
            return SizedValue<qint16>(d);
        case 4:
            return SizedValue<qint32>(d);
        case 8:
            return SizedValue<qint64>(d);
        default:
            return 0;
        }
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QChar:
        return v.value<QChar>().unicode();
    case QMetaType::Char:
        return v.value<char>();
    case QMetaType::SChar:
        return v.value<signed char>();
    case QMetaType::UChar:
        return v.value<uchar>();
    default:
        return v.toLongLong();
    }
}

bool WriteIntegral(QObject* Obj, const QMetaProperty& Prop, qint64 Value)
{
    if (Prop.isEnumType()) {
        // Anything else in an enumeration is undefined behaviour on the next read.
        if (!Prop.isFlagType() && !IsEnumValue(Prop, Value))
            return false;
        const auto v = EnumVariant(Prop.metaType(), Value);
        return v && Prop.write(Obj, *v);
    }
    const auto v = IntegralVariant(Prop.metaType().id(), Value);
    return v && Prop.write(Obj, *v);
}

QStringList ObjectToText(const QObject* Root)
{
    QStringList lines{QStringLiteral("object ") + ClassName(Root)};
    QSet<const QObject*> path;
    WriteProperties(Root, QString(), lines, path);
    lines.append(QStringLiteral("end"));
    return lines;
}

void TextToObject(const QStringList& Lines, QObject* Root)
{
    TParser p(Lines);
    if (p.Tok().Kind != TTok::Ident || p.Tok().Text.compare(QLatin1String("object"), Qt::CaseInsensitive) != 0)
        p.Error(QStringLiteral("'object' expected"));
    p.Next();
    const int headLine = p.Tok().Line;
    const QString className = p.ExpectIdent();
    if (className.compare(ClassName(Root), Qt::CaseInsensitive) != 0)
        p.Error(QStringLiteral("object of class %1 expected").arg(ClassName(Root)), headLine);
    for (;;) {
        if (p.Tok().Kind == TTok::End)
            p.Error(QStringLiteral("'end' expected"));
        const int line = p.Tok().Line;
        const QString name = p.ExpectIdent();
        if (name.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0)
            break;
        p.Expect('=');
        SetProperty(p, Root, name, line);
    }
    if (p.Tok().Kind != TTok::End)
        p.Error(QStringLiteral("text after 'end'"));
}

} // namespace verandel

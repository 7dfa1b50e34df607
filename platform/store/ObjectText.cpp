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

TPropClass Classify(const QMetaProperty& p)
{
    if (p.isEnumType())
        return p.isFlagType() ? TPropClass::Flags : TPropClass::Enum;
    const QMetaType t = p.metaType();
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
bool IsEnumValue(const QMetaProperty& p, qint64 value)
{
    const QMetaEnum e = p.enumerator();
    const int size = int(p.metaType().sizeOf());
    for (int i = 0; i < e.keyCount(); ++i) {
        const int v = e.value(i);
        const qint64 stored = size == 1 ? qint64(qint8(v)) : size == 2 ? qint64(qint16(v)) : qint64(v);
        if (value == v || value == stored || value == qint64(quint32(v)))
            return true;
    }
    return false;
}

bool IsStored(const QMetaProperty& p)
{
    if (qstrcmp(p.name(), "objectName") == 0 || !p.isReadable() || !p.isStored() || !p.isDesignable())
        return false;
    // An object property is entered, not replaced, so it needs no setter.
    return p.isWritable() || Classify(p) == TPropClass::Object;
}

QString ClassName(const QObject* obj)
{
    QString name = QString::fromLatin1(obj->metaObject()->className());
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// ---------------------------------------------------------------- writing

QString QuoteString(const QString& s)
{
    if (s.isEmpty())
        return QStringLiteral("''");
    QString out;
    bool quoted = false;
    for (QChar c : s) {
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

QString FlagsText(const QMetaEnum& e, qint64 value)
{
    QStringList names;
    qint64 rest = value;
    for (int i = 0; i < e.keyCount(); ++i) {
        const qint64 v = static_cast<unsigned int>(e.value(i));
        if (v != 0 && (value & v) == v && (rest & v) != 0) {
            names.append(QString::fromLatin1(e.key(i)));
            rest &= ~v;
        }
    }
    if (rest != 0)
        return QString();
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void WriteProperties(const QObject* obj, const QString& prefix, QStringList& lines, QSet<const QObject*>& path)
{
    if (path.contains(obj))
        return;
    path.insert(obj);
    const QMetaObject* meta = obj->metaObject();
    const QString indent(2, QLatin1Char(' '));
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!IsStored(p))
            continue;
        const QString name = prefix + QString::fromLatin1(p.name());
        const QString head = indent + name + QStringLiteral(" = ");
        const TPropClass kind = Classify(p);
        const QVariant v = p.read(obj);
        switch (kind) {
        case TPropClass::None:
        case TPropClass::Bytes:
            break;
        case TPropClass::Bool:
            lines.append(head + (v.toBool() ? QStringLiteral("True") : QStringLiteral("False")));
            break;
        case TPropClass::Integer:
            if (p.metaType().id() == QMetaType::ULongLong)
                lines.append(head + QString::number(v.toULongLong()));
            else
                lines.append(head + QString::number(ReadIntegral(obj, p)));
            break;
        case TPropClass::Char:
            lines.append(head + QuoteString(QString(v.value<QChar>())));
            break;
        case TPropClass::Enum: {
            const qint64 value = ReadIntegral(obj, p);
            const char* key = p.enumerator().valueToKey(int(value));
            lines.append(head + (key ? QString::fromLatin1(key) : QString::number(value)));
            break;
        }
        case TPropClass::Flags: {
            const qint64 value = ReadIntegral(obj, p);
            const QString text = FlagsText(p.enumerator(), value);
            lines.append(head + (text.isEmpty() ? QString::number(value) : text));
            break;
        }
        case TPropClass::Float:
            lines.append(head + QString::number(v.toDouble(), 'g', 17));
            break;
        case TPropClass::String:
            lines.append(head + QuoteString(v.toString()));
            break;
        case TPropClass::StringList: {
            const QStringList list = v.toStringList();
            if (list.isEmpty()) {
                lines.append(head + QStringLiteral("()"));
                break;
            }
            lines.append(head + QLatin1Char('('));
            for (qsizetype k = 0; k < list.size(); ++k)
                lines.append(indent + indent + QuoteString(list[k])
                             + (k + 1 == list.size() ? QStringLiteral(")") : QString()));
            break;
        }
        case TPropClass::Object:
            if (const QObject* child = v.value<QObject*>())
                WriteProperties(child, name + QLatin1Char('.'), lines, path);
            break;
        }
    }
    path.remove(obj);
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
    TParser(const QStringList& lines) : FLines(lines) { Next(); }

    [[noreturn]] void Error(const QString& message, int line = -1) const
    {
        const int n = line < 0 ? FTok.Line : line;
        QString text = QStringLiteral("Object text, line %1: %2").arg(n).arg(message);
        if (n >= 1 && n <= FLines.size())
            text += QStringLiteral(" (\"%1\")").arg(FLines[n - 1].trimmed());
        throw EObjectTextError(text.toStdString());
    }

    const TToken& Tok() const { return FTok; }

    void Next() { FTok = Scan(); }

    bool IsSymbol(char16_t c) const { return FTok.Kind == TTok::Symbol && FTok.Text == QChar(c); }

    void Expect(char16_t c)
    {
        if (!IsSymbol(c))
            Error(QStringLiteral("'%1' expected").arg(QChar(c)));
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
    QChar Peek(int ahead = 0) const
    {
        if (FRow >= FLines.size())
            return QChar();
        const QString& l = FLines[FRow];
        return FCol + ahead < l.size() ? l[FCol + ahead] : QChar();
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

    TToken ScanNumber(TToken& t, const QString& l)
    {
        const qsizetype start = FCol;
        bool ok = false;
        if (l[FCol] == QLatin1Char('$')) {
            ++FCol;
            while (FCol < l.size() && isxdigit(l[FCol].toLatin1()) && l[FCol].unicode() < 0x80)
                ++FCol;
            t.Kind = TTok::Integer;
            t.Int = l.mid(start + 1, FCol - start - 1).toLongLong(&ok, 16);
        } else {
            ++FCol;
            bool isFloat = false;
            while (FCol < l.size()) {
                const QChar d = l[FCol];
                if (d.isDigit() && d.unicode() < 0x80) {
                    ++FCol;
                } else if (d == QLatin1Char('.') || d == QLatin1Char('e') || d == QLatin1Char('E')) {
                    isFloat = true;
                    ++FCol;
                    if ((d == QLatin1Char('e') || d == QLatin1Char('E')) && FCol < l.size()
                        && (l[FCol] == QLatin1Char('-') || l[FCol] == QLatin1Char('+')))
                        ++FCol;
                } else {
                    break;
                }
            }
            const QString text = l.mid(start, FCol - start);
            if (isFloat) {
                t.Kind = TTok::Float;
                t.Float = text.toDouble(&ok);
            } else {
                t.Kind = TTok::Integer;
                t.Int = text.toLongLong(&ok);
                if (!ok) { // beyond qint64: only an unsigned 64-bit value
                    t.Int = qint64(text.toULongLong(&ok));
                }
            }
        }
        if (!ok) {
            FTok.Line = t.Line;
            Error(QStringLiteral("invalid number"));
        }
        return t;
    }

    void ScanString(TToken& t, const QString& l)
    {
        t.Kind = TTok::String;
        while (FCol < l.size()) {
            const QChar c = l[FCol];
            if (c == QLatin1Char('\'')) {
                ++FCol;
                for (;;) {
                    if (FCol >= l.size()) {
                        FTok.Line = t.Line;
                        Error(QStringLiteral("unterminated string"));
                    }
                    if (l[FCol] == QLatin1Char('\'')) {
                        if (FCol + 1 < l.size() && l[FCol + 1] == QLatin1Char('\'')) {
                            t.Text += QLatin1Char('\'');
                            FCol += 2;
                            continue;
                        }
                        ++FCol;
                        break;
                    }
                    t.Text += l[FCol++];
                }
            } else if (c == QLatin1Char('#')) {
                const qsizetype start = ++FCol;
                while (FCol < l.size() && l[FCol].isDigit() && l[FCol].unicode() < 0x80)
                    ++FCol;
                bool ok = false;
                const uint code = l.mid(start, FCol - start).toUInt(&ok);
                if (!ok || code > 0xFFFF) {
                    FTok.Line = t.Line;
                    Error(QStringLiteral("invalid character code"));
                }
                t.Text += QChar(char16_t(code));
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

qint64 EnumValue(TParser& p, const QMetaEnum& e, const QString& key, int line)
{
    for (int i = 0; i < e.keyCount(); ++i)
        if (key.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0)
            return static_cast<unsigned int>(e.value(i));
    p.Error(QStringLiteral("no value %1 in %2").arg(key, QLatin1String(e.name())), line);
}

QVariant ReadBool(TParser& p)
{
    const TToken& tok = p.Tok();
    QVariant v;
    if (tok.Kind == TTok::Ident && tok.Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        v = true;
    else if (tok.Kind == TTok::Ident && tok.Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        v = false;
    else
        p.Error(QStringLiteral("True or False expected"));
    p.Next();
    return v;
}

// An integer, or for an enumeration one of its names.
QVariant ReadInteger(TParser& p, const QMetaProperty& prop, bool isEnum)
{
    const TToken& tok = p.Tok();
    QVariant v;
    if (tok.Kind == TTok::Integer) {
        if (isEnum && !IsEnumValue(prop, tok.Int))
            p.Error(QStringLiteral("no value %1 in %2").arg(tok.Int).arg(QLatin1String(prop.enumerator().name())),
                    tok.Line);
        v = tok.Int;
    } else if (isEnum && tok.Kind == TTok::Ident)
        v = EnumValue(p, prop.enumerator(), tok.Text, tok.Line);
    else
        p.Error(QStringLiteral("integer expected"));
    p.Next();
    return v;
}

// An integer, or the flags' names in brackets: [fA, fB].
QVariant ReadFlags(TParser& p, const QMetaProperty& prop)
{
    if (p.Tok().Kind == TTok::Integer) {
        const QVariant v = p.Tok().Int;
        p.Next();
        return v;
    }
    p.Expect('[');
    qint64 bits = 0;
    if (!p.IsSymbol(']')) {
        for (;;) {
            const int at = p.Tok().Line;
            bits |= EnumValue(p, prop.enumerator(), p.ExpectIdent(), at);
            if (!p.IsSymbol(','))
                break;
            p.Next();
        }
    }
    p.Expect(']');
    return QVariant(bits);
}

QVariant ReadFloat(TParser& p)
{
    const TToken& tok = p.Tok();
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
        p.Error(QStringLiteral("number expected"));
    p.Next();
    return v;
}

// Strings in parentheses: ('a' 'b').
QVariant ReadStringList(TParser& p)
{
    p.Expect('(');
    QStringList list;
    while (!p.IsSymbol(')')) {
        if (p.Tok().Kind == TTok::End)
            p.Error(QStringLiteral("')' expected"));
        list.append(p.ReadString());
    }
    p.Next();
    return list;
}

QVariant ReadValue(TParser& p, const QMetaProperty& prop, int line)
{
    const TPropClass kind = Classify(prop);
    switch (kind) {
    case TPropClass::Bool:
        return ReadBool(p);
    case TPropClass::Integer:
    case TPropClass::Enum:
        return ReadInteger(p, prop, kind == TPropClass::Enum);
    case TPropClass::Flags:
        return ReadFlags(p, prop);
    case TPropClass::Char: {
        const QString s = p.ReadString();
        if (s.size() != 1)
            p.Error(QStringLiteral("one character expected"), line);
        return QVariant(s[0]);
    }
    case TPropClass::Float:
        return ReadFloat(p);
    case TPropClass::String:
        return p.ReadString();
    case TPropClass::StringList:
        return ReadStringList(p);
    case TPropClass::None:
    case TPropClass::Bytes:
    case TPropClass::Object:
        break;
    }
    p.Error(QStringLiteral("property %1 cannot be set from text").arg(QLatin1String(prop.name())), line);
}

void SetProperty(TParser& p, QObject* root, const QString& path, int line)
{
    const QStringList parts = path.split(QLatin1Char('.'));
    QObject* obj = root;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QMetaProperty prop = FindProperty(obj->metaObject(), parts[i]);
        if (!prop.isValid() || !IsStored(prop))
            p.Error(QStringLiteral("property %1 does not exist").arg(path), line);
        if (i + 1 < parts.size()) {
            if (Classify(prop) != TPropClass::Object)
                p.Error(QStringLiteral("property %1 does not exist").arg(path), line);
            obj = prop.read(obj).value<QObject*>();
            if (!obj)
                p.Error(QStringLiteral("%1 holds no object").arg(parts[i]), line);
            continue;
        }
        const QVariant v = ReadValue(p, prop, line);
        const TPropClass kind = Classify(prop);
        const bool ok = (kind == TPropClass::Integer || kind == TPropClass::Enum || kind == TPropClass::Flags)
            ? WriteIntegral(obj, prop, v.toLongLong())
            : prop.write(obj, v);
        if (!ok)
            p.Error(QStringLiteral("property %1 refused the value").arg(path), line);
    }
}

} // namespace

QMetaProperty FindProperty(const QMetaObject* meta, const QString& name)
{
    if (!meta || name.isEmpty())
        return QMetaProperty();
    const QByteArray latin = name.toLatin1();
    const int exact = meta->indexOfProperty(latin.constData());
    if (exact >= 0)
        return meta->property(exact);
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (name.compare(QLatin1String(p.name()), Qt::CaseInsensitive) == 0)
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

qint64 ReadIntegral(const QObject* obj, const QMetaProperty& prop)
{
    const QVariant v = prop.read(obj);
    if (prop.isEnumType() && v.isValid()) {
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

bool WriteIntegral(QObject* obj, const QMetaProperty& prop, qint64 value)
{
    if (prop.isEnumType()) {
        // Anything else in an enumeration is undefined behaviour on the next read.
        if (!prop.isFlagType() && !IsEnumValue(prop, value))
            return false;
        const auto v = EnumVariant(prop.metaType(), value);
        return v && prop.write(obj, *v);
    }
    const auto v = IntegralVariant(prop.metaType().id(), value);
    return v && prop.write(obj, *v);
}

QStringList ObjectToText(const QObject* root)
{
    QStringList lines{QStringLiteral("object ") + ClassName(root)};
    QSet<const QObject*> path;
    WriteProperties(root, QString(), lines, path);
    lines.append(QStringLiteral("end"));
    return lines;
}

void TextToObject(const QStringList& lines, QObject* root)
{
    TParser p(lines);
    if (p.Tok().Kind != TTok::Ident || p.Tok().Text.compare(QLatin1String("object"), Qt::CaseInsensitive) != 0)
        p.Error(QStringLiteral("'object' expected"));
    p.Next();
    const int headLine = p.Tok().Line;
    const QString className = p.ExpectIdent();
    if (className.compare(ClassName(root), Qt::CaseInsensitive) != 0)
        p.Error(QStringLiteral("object of class %1 expected").arg(ClassName(root)), headLine);
    for (;;) {
        if (p.Tok().Kind == TTok::End)
            p.Error(QStringLiteral("'end' expected"));
        const int line = p.Tok().Line;
        const QString name = p.ExpectIdent();
        if (name.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0)
            break;
        p.Expect('=');
        SetProperty(p, root, name, line);
    }
    if (p.Tok().Kind != TTok::End)
        p.Error(QStringLiteral("text after 'end'"));
}

} // namespace verandel

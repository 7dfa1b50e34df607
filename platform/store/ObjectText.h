#pragma once
#include "platform/system/ComponentError.h"

#include <QMetaProperty>
#include <QString>
#include <QStringList>

class QObject;

namespace verandel {

// Object text that cannot be read; the message names the line.
class EObjectTextError : public EComponentError {
public:
    using EComponentError::EComponentError;
};

// The stored properties of root as text: "object <class name>", one line per property
// "  <Name> = <value>" (a list continues over further lines indented deeper), then "end".
// A property that holds an object is written as that object's properties, each named
// "<Name>.<its property>"; an empty one is left out. Stored means writable, stored and
// designable; objectName and types without a text form (byte arrays among them) are left out. Every character
// outside printable ASCII is written as #<UTF-16 code>, so the text is plain ASCII.
QStringList ObjectToText(const QObject* Root);

// Sets root's properties from text that ObjectToText wrote. Raises EObjectTextError
// naming the line when the text does not parse or names no such property.
void TextToObject(const QStringList& Lines, QObject* Root);

// Property helpers shared with the settings component.
// What a property holds, as the text form and the settings bindings tell types apart.
enum class TPropClass { None, Bool, Integer, Char, Enum, Flags, Float, String, Bytes, StringList, Object };
TPropClass Classify(const QMetaProperty& P);
// The property of that name, letters in any case (an exact match first).
QMetaProperty FindProperty(const QMetaObject* Meta, const QString& Name);
// The value of an integral, character or enumeration property as an integer.
qint64 ReadIntegral(const QObject* Obj, const QMetaProperty& Prop);
// Writes an integer into such a property; false, leaving it unchanged, when the integer is
// not one of the values of a (non-flag) enumeration, and when the property refuses it.
bool WriteIntegral(QObject* Obj, const QMetaProperty& Prop, qint64 Value);

} // namespace verandel

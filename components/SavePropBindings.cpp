/*
 * Ties a property of a QObject to a section and key in a settings store and keeps the list of such
 * ties. Changing the component, property, section or key name runs Refresh, which works out the
 * kind of value and a key that no other valid binding uses in the same section. Load and save code
 * then asks GetSectionKey where a value lives and moves it with the typed getters and setters.
 * Those look the property up by name at each call, and an invalid binding reads as zero or empty
 * and ignores writes.
 */
#include "components/SaveProp.h"
#include "components/SavePropShared.h"
#include "platform/store/ObjectText.h"

#include <QMetaProperty>

namespace verandel {

using namespace save_props;

namespace {

// A property without a matching kind gives vkNone, and Load and Save then skip the binding. An
// 8-byte integer is such a case: it is left out rather than cut to 32 bits.
TValueKind KindOf(const QMetaProperty& P)
{
    if (!P.isValid())
        return vkNone;
    switch (Classify(P)) {
    case TPropClass::Bool:
    case TPropClass::Char:
    case TPropClass::Enum:
    case TPropClass::Flags:
        return vkOrd;
    case TPropClass::Integer:
        // Ordinals are 32-bit in the store.
        return P.metaType().sizeOf() <= 4 ? vkOrd : vkNone;
    case TPropClass::Float:
        return vkFloat;
    case TPropClass::String:
    case TPropClass::Bytes:
        return vkStr;
    case TPropClass::Object:
        return vkObject;
    case TPropClass::StringList:
    case TPropClass::None:
        break;
    }
    return vkNone;
}

// Only a-z and A-Z are folded; every other character compares exactly.
bool SameTextAscii(const QString& A, const QString& B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        char16_t x = A[i].unicode();
        char16_t y = B[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x = char16_t(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char16_t(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The key a binding uses once it is valid.
const QString& KeyOf(const TProp& P)
{
    if (!P.UniqueKey().isEmpty())
        return P.UniqueKey();
    return P.KeyName().isEmpty() ? P.PropName() : P.KeyName();
}

} // namespace

bool HasPublishedProp(const QObject* Component, const QString& PropName)
{
    return Component && FindProperty(Component->metaObject(), PropName).isValid();
}

// ---------------------------------------------------------------- TProp

TProp::TProp(TProps* Collection) : FCollection(Collection) { }

// The name is set after the component, as SetCompo drops a name that its new component lacks. The
// unique key is not copied: it is worked out again against the list this binding belongs to.
void TProp::Assign(const TProp& Source)
{
    SetCompo(Source.Compo());
    SetPropName(Source.PropName());
    SetSectionName(Source.SectionName());
    SetKeyName(Source.KeyName());
    Enabled = Source.Enabled;
}

QString TProp::GetDisplayName() const
{
    if (FCompo && !FPropName.isEmpty())
        return FCompo->objectName() + QLatin1Char('.') + FPropName;
    return QStringLiteral("TProp");
}

bool TProp::IsValid() const
{
    return FCompo && !FPropName.isEmpty() && Enabled && HasPublishedProp(FCompo, FPropName);
}

// The outputs are cleared first, so a caller that ignores a false result, as GetItemAttr does,
// gets empty text. Without a section name the component's object name is used, then its class name
// without namespaces: verandel::TPanel gives TPanel.
bool TProp::GetSectionKey(QString& Section, QString& Key) const
{
    Section.clear();
    Key.clear();
    if (!IsValid())
        return false;
    if (!FSectionName.isEmpty())
        Section = FSectionName;
    else if (!FCompo->objectName().isEmpty())
        Section = FCompo->objectName();
    else
        Section = QString::fromLatin1(FCompo->metaObject()->className()).section(QLatin1String("::"), -1);
    Key = KeyOf(*this);
    return true;
}

// Tries the plain key, then adds 1, 2 and so on until nothing in the list clashes. Three bindings
// to Text in one section, added in turn, get Text, Text1 and Text2. A binding outside a list keeps
// the plain key.
void TProp::Refresh()
{
    FUniqueKey.clear();
    FValueKind = vkNone;
    QString section, key;
    if (!GetSectionKey(section, key))
        return;
    FValueKind = KindOf(FindProperty(FCompo->metaObject(), FPropName));
    if (FValueKind == vkNone)
        return;
    QString candidate = key;
    for (int n = 1; FCollection && !FCollection->IsUnique(this, section, candidate); ++n)
        candidate = key + QString::number(n);
    FUniqueKey = candidate;
}

// Setting null keeps the property name; only a new component without that property clears it. The
// owner is asked to watch the component, so that its destruction resets this pointer through
// Notification.
void TProp::SetCompo(QObject* Value)
{
    if (Value == FCompo)
        return;
    FCompo = Value;
    if (FCompo && !HasPublishedProp(FCompo, FPropName))
        FPropName.clear();
    if (FCompo && FCollection && FCollection->GetOwner())
        FCollection->GetOwner()->FreeNotification(FCompo);
    Refresh();
}

void TProp::SetPropName(const QString& Value)
{
    if (Value == FPropName)
        return;
    FPropName = Value;
    Refresh();
}

void TProp::SetSectionName(const QString& Value)
{
    if (Value == FSectionName)
        return;
    FSectionName = Value;
    Refresh();
}

void TProp::SetKeyName(const QString& Value)
{
    if (Value == FKeyName)
        return;
    FKeyName = Value;
    Refresh();
}

int TProp::GetOrdValue() const
{
    if (!IsValid())
        return 0;
    const QMetaProperty p = FindProperty(FCompo->metaObject(), FPropName);
    if (KindOf(p) == vkObject)
        return 0;
    return int(ReadIntegral(FCompo, p));
}

void TProp::SetOrdValue(int Value)
{
    if (!IsValid())
        return;
    WriteIntegral(FCompo, FindProperty(FCompo->metaObject(), FPropName), Value);
}

QString TProp::GetStrValue() const
{
    if (!IsValid())
        return QString();
    const QVariant v = FindProperty(FCompo->metaObject(), FPropName).read(FCompo);
    if (v.metaType().id() == QMetaType::QByteArray)
        return Text(v.toByteArray());
    return v.toString();
}

void TProp::SetStrValue(const QString& Value)
{
    if (!IsValid())
        return;
    const QMetaProperty p = FindProperty(FCompo->metaObject(), FPropName);
    if (p.metaType().id() == QMetaType::QByteArray)
        p.write(FCompo, Bytes(Value));
    else
        p.write(FCompo, Value);
}

// Reads the value back after the setter has run, so a property that limits its input is compared
// with what it kept. If the file says 500 and the property holds 100, an untouched property still
// saves as 500.
void TProp::RememberLoaded(const QString& Text)
{
    FLoadedText = Text;
    FLoadedValue = IsValid() ? FindProperty(FCompo->metaObject(), FPropName).read(FCompo) : QVariant();
}

bool TProp::KeepsLoaded() const
{
    return FLoadedValue.isValid() && IsValid()
        && FindProperty(FCompo->metaObject(), FPropName).read(FCompo) == FLoadedValue;
}

double TProp::GetFloatValue() const
{
    if (!IsValid())
        return 0.0;
    return FindProperty(FCompo->metaObject(), FPropName).read(FCompo).toDouble();
}

void TProp::SetFloatValue(double Value)
{
    if (!IsValid())
        return;
    const QMetaProperty p = FindProperty(FCompo->metaObject(), FPropName);
    if (p.metaType().id() == QMetaType::Float)
        p.write(FCompo, float(Value));
    else
        p.write(FCompo, Value);
}

QObject* TProp::GetObjectValue() const
{
    if (!IsValid())
        return nullptr;
    return FindProperty(FCompo->metaObject(), FPropName).read(FCompo).value<QObject*>();
}

// ---------------------------------------------------------------- TProps

TProps::TProps(TCustomSaveProps* SaveProps) : FSaveProps(SaveProps) { }

TProps::~TProps() = default;

// The list owns the binding; the returned pointer holds until Delete, Clear or Assign removes it.
TProp* TProps::Add()
{
    FItems.push_back(std::make_unique<TProp>(this));
    return FItems.back().get();
}

TProp* TProps::Add(QObject* Compo, const QString& PropName, const QString& SectionName, const QString& KeyName)
{
    TProp* p = Add();
    // The component is set last, so the earlier setters end early in Refresh and the key is worked
    // out once, with all names in place.
    p->SetPropName(PropName);
    p->SetSectionName(SectionName);
    p->SetKeyName(KeyName);
    p->SetCompo(Compo);
    return p;
}

// Index must be from 0 to Count() - 1. The other bindings are not refreshed, so a Text1 stays
// Text1 after Text is gone, until one of its own settings changes.
void TProps::Delete(int Index)
{
    FItems.erase(FItems.begin() + Index);
}

void TProps::Clear()
{
    FItems.clear();
}

void TProps::Assign(const TProps& Source)
{
    // Clear would destroy the items about to be copied.
    if (&Source == this)
        return;
    Clear();
    for (const auto& item : Source.FItems)
        Add()->Assign(*item);
}

// Prop is left out of the comparison; null compares with the whole list. An invalid binding never
// clashes, because GetSectionKey returns false for it.
bool TProps::IsUnique(const TProp* Prop, const QString& Section, const QString& Key) const
{
    for (const auto& item : FItems) {
        // The key first: GetSectionKey looks the property up, and a save checks every write.
        if (item.get() == Prop || !SameTextAscii(KeyOf(*item), Key))
            continue;
        QString s, k;
        if (item->GetSectionKey(s, k) && SameTextAscii(s, Section) && SameTextAscii(k, Key))
            return false;
    }
    return true;
}

QString TProps::GetAttr(int Index) const
{
    switch (Index) {
    case 0:
        return QStringLiteral("Property");
    case 1:
        return QStringLiteral("Section");
    case 2:
        return QStringLiteral("Key");
    default:
        return QString();
    }
}

QString TProps::GetItemAttr(int Index, int ItemIndex) const
{
    if (ItemIndex < 0 || ItemIndex >= Count())
        return QString();
    const TProp* item = Items(ItemIndex);
    QString section, key;
    item->GetSectionKey(section, key);
    switch (Index) {
    case 0:
        return item->GetDisplayName();
    case 1:
        return section;
    case 2:
        return key;
    default:
        return QString();
    }
}

} // namespace verandel

#include "components/SaveProp.h"
#include "components/SavePropShared.h"
#include "platform/store/ObjectText.h"

#include <QMetaProperty>

namespace verandel {

using namespace save_props;

namespace {

TValueKind KindOf(const QMetaProperty& p)
{
    if (!p.isValid())
        return vkNone;
    switch (Classify(p)) {
    case TPropClass::Bool:
    case TPropClass::Char:
    case TPropClass::Enum:
    case TPropClass::Flags:
        return vkOrd;
    case TPropClass::Integer:
        // Ordinals are 32-bit in the store.
        return p.metaType().sizeOf() <= 4 ? vkOrd : vkNone;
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
bool SameTextAscii(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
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
const QString& KeyOf(const TProp& p)
{
    if (!p.UniqueKey().isEmpty())
        return p.UniqueKey();
    return p.KeyName().isEmpty() ? p.PropName() : p.KeyName();
}

} // namespace

bool HasPublishedProp(const QObject* component, const QString& propName)
{
    return component && FindProperty(component->metaObject(), propName).isValid();
}

// ---------------------------------------------------------------- TProp

TProp::TProp(TProps* collection) : FCollection(collection) { }

void TProp::Assign(const TProp& source)
{
    SetCompo(source.Compo());
    SetPropName(source.PropName());
    SetSectionName(source.SectionName());
    SetKeyName(source.KeyName());
    Enabled = source.Enabled;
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

bool TProp::GetSectionKey(QString& section, QString& key) const
{
    section.clear();
    key.clear();
    if (!IsValid())
        return false;
    if (!FSectionName.isEmpty())
        section = FSectionName;
    else if (!FCompo->objectName().isEmpty())
        section = FCompo->objectName();
    else
        section = QString::fromLatin1(FCompo->metaObject()->className()).section(QLatin1String("::"), -1);
    key = KeyOf(*this);
    return true;
}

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

void TProp::SetCompo(QObject* value)
{
    if (value == FCompo)
        return;
    FCompo = value;
    if (FCompo && !HasPublishedProp(FCompo, FPropName))
        FPropName.clear();
    if (FCompo && FCollection && FCollection->GetOwner())
        FCollection->GetOwner()->FreeNotification(FCompo);
    Refresh();
}

void TProp::SetPropName(const QString& value)
{
    if (value == FPropName)
        return;
    FPropName = value;
    Refresh();
}

void TProp::SetSectionName(const QString& value)
{
    if (value == FSectionName)
        return;
    FSectionName = value;
    Refresh();
}

void TProp::SetKeyName(const QString& value)
{
    if (value == FKeyName)
        return;
    FKeyName = value;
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

void TProp::SetOrdValue(int value)
{
    if (!IsValid())
        return;
    WriteIntegral(FCompo, FindProperty(FCompo->metaObject(), FPropName), value);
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

void TProp::SetStrValue(const QString& value)
{
    if (!IsValid())
        return;
    const QMetaProperty p = FindProperty(FCompo->metaObject(), FPropName);
    if (p.metaType().id() == QMetaType::QByteArray)
        p.write(FCompo, Bytes(value));
    else
        p.write(FCompo, value);
}

void TProp::RememberLoaded(const QString& text)
{
    FLoadedText = text;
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

void TProp::SetFloatValue(double value)
{
    if (!IsValid())
        return;
    const QMetaProperty p = FindProperty(FCompo->metaObject(), FPropName);
    if (p.metaType().id() == QMetaType::Float)
        p.write(FCompo, float(value));
    else
        p.write(FCompo, value);
}

QObject* TProp::GetObjectValue() const
{
    if (!IsValid())
        return nullptr;
    return FindProperty(FCompo->metaObject(), FPropName).read(FCompo).value<QObject*>();
}

// ---------------------------------------------------------------- TProps

TProps::TProps(TCustomSaveProps* saveProps) : FSaveProps(saveProps) { }

TProps::~TProps() = default;

TProp* TProps::Add()
{
    FItems.push_back(std::make_unique<TProp>(this));
    return FItems.back().get();
}

TProp* TProps::Add(QObject* compo, const QString& propName, const QString& sectionName, const QString& keyName)
{
    TProp* p = Add();
    p->SetPropName(propName);
    p->SetSectionName(sectionName);
    p->SetKeyName(keyName);
    p->SetCompo(compo);
    return p;
}

void TProps::Delete(int index)
{
    FItems.erase(FItems.begin() + index);
}

void TProps::Clear()
{
    FItems.clear();
}

void TProps::Assign(const TProps& source)
{
    if (&source == this)
        return;
    Clear();
    for (const auto& item : source.FItems)
        Add()->Assign(*item);
}

bool TProps::IsUnique(const TProp* prop, const QString& section, const QString& key) const
{
    for (const auto& item : FItems) {
        // The key first: GetSectionKey looks the property up, and a save checks every write.
        if (item.get() == prop || !SameTextAscii(KeyOf(*item), key))
            continue;
        QString s, k;
        if (item->GetSectionKey(s, k) && SameTextAscii(s, section) && SameTextAscii(k, key))
            return false;
    }
    return true;
}

QString TProps::GetAttr(int index) const
{
    switch (index) {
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

QString TProps::GetItemAttr(int index, int itemIndex) const
{
    if (itemIndex < 0 || itemIndex >= Count())
        return QString();
    const TProp* item = Items(itemIndex);
    QString section, key;
    item->GetSectionKey(section, key);
    switch (index) {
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

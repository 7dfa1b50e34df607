/*
 * Saves chosen properties of components, and if wanted a window's place, to a store and loads them
 * back. A TProp binds one property to a section and key, TProps holds the bindings and keeps their
 * keys apart, and TCustomSaveProps walks them in Load and Save, choosing the read or write call by
 * value kind. TIniSaveProps supplies those calls on an ini file held in memory: nested openings
 * are counted, the first one opens the file and the last EndWrite writes it. With AutoSave on,
 * saving starts when the owner's native window goes away, or when an owner that is no widget is
 * destroyed.
 */
#include "components/SaveProp.h"

#include "platform/system/ComponentError.h"
#include "platform/widgets/Dialogs.h"
#include "platform/store/MemIniFile.h"
#include "platform/store/ObjectText.h"
#include "platform/system/SettingsPlace.h"
#include "platform/store/SettingsText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMetaProperty>
#include <QPlatformSurfaceEvent>
#include <QRegion>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryFile>
#include <QWidget>

#include <climits>

namespace verandel {

namespace {

// Calls a copy of the event: a handler may reassign or clear its own event while it runs.
template <class TEvent, class... TArgs>
void Fire(const TEvent& event, TArgs&&... args)
{
    if (!event)
        return;
    const TEvent handler = event;
    handler(std::forward<TArgs>(args)...);
}

// The store stays open for reading while this lives, and closes whatever happens.
class TReading {
public:
    // If BeginRead raises, this object was never constructed and EndRead is not called, so the
    // count of openings stays balanced.
    explicit TReading(TCustomSaveProps& store) : FStore(store) { FStore.BeginRead(); }
    ~TReading() { FStore.EndRead(); }
    TReading(const TReading&) = delete;
    TReading& operator=(const TReading&) = delete;

private:
    TCustomSaveProps& FStore;
};

// The store stays open for writing while this lives. Close writes it and may raise; a store
// left without Close (an exception on its way) is closed quietly, so that the first failure
// is the one reported.
class TWriting {
public:
    explicit TWriting(TCustomSaveProps& store) : FStore(store) { FStore.BeginWrite(); }
    ~TWriting()
    {
        // An exception that left this destructor would end the program, so a failure to write is
        // dropped here; Close is the way to hear of it.
        if (FOpen) {
            try {
                FStore.EndWrite();
            } catch (...) {
            }
        }
    }
    void Close()
    {
        // Cleared before EndWrite, so that when EndWrite raises, the destructor does not close the
        // store a second time.
        FOpen = false;
        FStore.EndWrite();
    }
    TWriting(const TWriting&) = delete;
    TWriting& operator=(const TWriting&) = delete;

private:
    TCustomSaveProps& FStore;
    bool FOpen = true;
};

const QString kPlacementSection = QStringLiteral("WindowPlacement");

QByteArray Bytes(const QString& s)
{
    return EncodeSettingsText(s);
}

QString Text(const QByteArray& b)
{
    return DecodeSettingsText(b);
}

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
    // These have no form in the store. They end as vkNone, which Load and Save pass over and for
    // which Refresh makes no key.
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
    // The resolved key wins over the wished one: a binding whose KeyName is Width may have ended
    // as Width1.
    if (!p.UniqueKey().isEmpty())
        return p.UniqueKey();
    return p.KeyName().isEmpty() ? p.PropName() : p.KeyName();
}

QWidget* OwnerForm(const QObject* owner)
{
    auto* w = qobject_cast<QWidget*>(const_cast<QObject*>(owner));
    return (w && w->isWindow()) ? w : nullptr;
}

QWidget* RequireForm(const QObject* owner)
{
    QWidget* form = OwnerForm(owner);
    if (!form)
        throw EComponentError("SaveProp: the owner is not a top-level window");
    return form;
}

int ParseOrdText(const QByteArray& raw)
{
    // Example: 0x1F becomes $1F and gives 31. Text that is no number gives 0 and raises nothing.
    QString s = Text(raw);
    if (s.size() > 2 && (s.startsWith(QLatin1String("0x")) || s.startsWith(QLatin1String("0X"))))
        s = QLatin1Char('$') + s.mid(2);
    int value = 0;
    return TryParseStoreInt(s, value) ? value : 0;
}

QByteArray FloatText(double value)
{
    // Fifteen significant digits write 0.1 as 0.1, without the noise of its binary form. Under a
    // locale with a decimal comma the stored text is 0,1.
    QString s = QString::number(value, 'g', 15);
    const QString sep = QLocale().decimalPoint();
    if (sep != QLatin1String("."))
        s.replace(QLatin1Char('.'), sep);
    return Bytes(s);
}

double ParseFloatText(const QByteArray& raw)
{
    QString s = Text(raw).trimmed();
    if (s.isEmpty())
        return 0.0;
    const QString sep = QLocale().decimalPoint();
    if (sep != QLatin1String("."))
        s.replace(sep, QLatin1String("."));
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? v : 0.0;
}

// The stored rectangle, when it is one: right of left, below top, its sizes within int.
std::optional<QRect> StoredRect(const TPlacementValues& values)
{
    // Right and bottom are exclusive: 100, 50, 740, 530 gives 640 by 480. The differences are
    // taken in 64 bits because two int values can lie up to 4294967295 apart.
    const qint64 width = qint64(values[2]) - values[0];
    const qint64 height = qint64(values[3]) - values[1];
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return std::nullopt;
    return QRect(values[0], values[1], int(width), int(height));
}

// The strip along the top of the window, where its title bar is grabbed, would lie wholly
// on the screens, at the size the form can take.
bool TitleBarOnScreen(const QWidget* form, const QRect& r)
{
    // The form cannot leave its size limits, so the strip is measured at the size it will really
    // get and not at the stored one.
    const QSize size = r.size().expandedTo(form->minimumSize()).boundedTo(form->maximumSize());
    const int bar = qBound(1, form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, form), size.height());
    QRect screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens |= screen->availableGeometry();
    // Within the screens' bounds first, in 64 bits, so that the region below never overflows.
    if (screens.isEmpty() || r.left() < screens.left() || r.top() < screens.top()
        || qint64(r.left()) + size.width() - 1 > screens.right() || qint64(r.top()) + bar - 1 > screens.bottom())
        return false;
    // The common bounds are not enough, since screens of different sizes leave gaps inside them.
    // Whatever no screen covers stays in this region, and it must end empty; a strip that runs
    // across two adjoining screens passes.
    QRegion uncovered(QRect(r.topLeft(), QSize(size.width(), bar)));
    for (const QScreen* screen : QGuiApplication::screens())
        uncovered -= screen->availableGeometry();
    return uncovered.isEmpty();
}

} // namespace

// Reads the whole string as a 32-bit number: decimal with an optional sign, or hexadecimal after
// 0x, x or $. Blanks are skipped at the front only, any other leftover makes it fail, and a sign
// before a hexadecimal prefix fails too. On failure value keeps what it had.
bool TryParseStoreInt(const QString& text, int& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const QStringView rest = QStringView(text).mid(i);
    qsizetype hexStart = -1;
    if (rest.startsWith(QLatin1String("0x")) || rest.startsWith(QLatin1String("0X")))
        hexStart = i + 2;
    else if (rest.startsWith(QLatin1Char('$')) || rest.startsWith(QLatin1Char('x'))
             || rest.startsWith(QLatin1Char('X')))
        hexStart = i + 1;
    if (hexStart >= 0) {
        const qsizetype digits = n - hexStart;
        // Eight digits fill the 32 bits exactly; a ninth would shift the first one out. A prefix
        // with nothing after it is no number.
        if (digits < 1 || digits > 8)
            return false;
        quint32 v = 0;
        for (qsizetype k = hexStart; k < n; ++k) {
            const char16_t c = text[k].unicode();
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            v = (v << 4) | quint32(d);
        }
        // The bits are taken as a signed number: $7FFFFFFF gives 2147483647 and $FFFFFFFF gives
        // -1.
        value = static_cast<qint32>(v);
        return true;
    }
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        // One above INT32_MAX is let through for the sake of -2147483648; without a minus,
        // 2147483648 is turned down by the range check after the loop. Leaving at once also keeps
        // v from overflowing on a long row of digits.
        if (v > qint64(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    value = int(v);
    return true;
}

bool HasPublishedProp(const QObject* component, const QString& propName)
{
    return component && FindProperty(component->metaObject(), propName).isValid();
}

// ---------------------------------------------------------------- TProp

TProp::TProp(TProps* collection) : FCollection(collection) { }

void TProp::Assign(const TProp& source)
{
    // The component goes first because SetCompo clears a property name that the new component
    // lacks. The resolved key is not copied: each setter that changes something works it out again
    // within this binding's own collection.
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
    // The property is looked up at each call, so a binding to a component without that property is
    // skipped and not treated as an error.
    return FCompo && !FPropName.isEmpty() && Enabled && HasPublishedProp(FCompo, FPropName);
}

bool TProp::GetSectionKey(QString& section, QString& key) const
{
    section.clear();
    key.clear();
    if (!IsValid())
        return false;
    // The section is the given name, else the component's object name, else its class name without
    // the namespace, so an unnamed verandel::TLightLabel is stored under TLightLabel. When the
    // binding is not valid, both results stay empty.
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
    // Must be cleared before GetSectionKey, because KeyOf prefers the resolved key and the old one
    // would serve as the base of the new. Every setter that changes the component, property,
    // section or key ends here.
    FUniqueKey.clear();
    FValueKind = vkNone;
    QString section, key;
    if (!GetSectionKey(section, key))
        return;
    FValueKind = KindOf(FindProperty(FCompo->metaObject(), FPropName));
    if (FValueKind == vkNone)
        return;
    // If another binding in the section already has Width, this one tries Width1, then Width2, and
    // so on. The number depends on the bindings present at this moment, so adding them in another
    // order can give them other keys.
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
    // A name set before the component survives only if the component has such a property;
    // otherwise the binding stays without one and is skipped.
    if (FCompo && !HasPublishedProp(FCompo, FPropName))
        FPropName.clear();
    // Without this the collection's owner would not hear that the component was destroyed, and the
    // binding would keep a dangling pointer.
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
    // An object has no ordinal form; its value goes through GetObjectValue.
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
    // Byte arrays are decoded here and encoded in SetStrValue with the same pair of functions that
    // the store uses for its text.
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
    // The value is read back from the property and not taken from the text, since a setter may
    // have limited or rounded what it was given.
    FLoadedValue = IsValid() ? FindProperty(FCompo->metaObject(), FPropName).read(FCompo) : QVariant();
}

bool TProp::KeepsLoaded() const
{
    // True while the property still has the value it had right after loading. Save then writes the
    // loaded text back, so a hand-written 0x1F stays 0x1F and does not turn into 31. A binding
    // that loaded nothing has an invalid FLoadedValue and is written from the property.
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
    // With the component set last, the setters before it find no valid binding and resolve
    // nothing. The key is worked out once, when section, key and property name are all known.
    p->SetPropName(propName);
    p->SetSectionName(sectionName);
    p->SetKeyName(keyName);
    p->SetCompo(compo);
    return p;
}

void TProps::Delete(int index)
{
    // The index must lie between 0 and Count() - 1. The other bindings keep their keys: with Width
    // gone, a Width1 stays Width1 until one of its own parts changes.
    FItems.erase(FItems.begin() + index);
}

void TProps::Clear()
{
    FItems.clear();
}

void TProps::Assign(const TProps& source)
{
    // Clear would empty the source as well if both were the same collection.
    if (&source == this)
        return;
    Clear();
    for (const auto& item : source.FItems)
        Add()->Assign(*item);
}

bool TProps::IsUnique(const TProp* prop, const QString& section, const QString& key) const
{
    // With prop set, that binding is left out of the comparison, as Refresh needs; nullptr
    // compares with all bindings, as CheckDuplicate needs.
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
    // The result is not tested: for a binding that is not valid, section and key come back empty
    // and are shown so. The columns have the order of GetAttr.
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

// ---------------------------------------------------------------- TCustomSaveProps

TCustomSaveProps::TCustomSaveProps(QObject* owner) : QObject(owner), FProps(std::make_unique<TProps>(this))
{
    SetAutoSave(true);
}

TCustomSaveProps::~TCustomSaveProps()
{
    if (FHooked && parent())
        parent()->removeEventFilter(this);
}

void TCustomSaveProps::SetAutoSave(bool value)
{
    // Also keeps the filter and the notification from being set up twice.
    if (value == FAutoSave)
        return;
    FAutoSave = value;
    QObject* owner = parent();
    if (!owner)
        return;
    if (auto* w = qobject_cast<QWidget*>(owner)) {
        if (value) {
            w->installEventFilter(this);
            FHooked = true;
            // internalWinId() only looks, whereas winId() would create the native window here.
            FOwnerHasWindow = w->internalWinId() != 0;
        } else {
            if (FHooked)
                w->removeEventFilter(this);
            FHooked = false;
        }
        return;
    }
    // Turning AutoSave off does not undo this connection; Notification asks FAutoSave before it
    // saves.
    if (value)
        FreeNotification(owner);
}

void TCustomSaveProps::SetRestorePlacement(TRestorePlacement value)
{
    // Raised before anything is stored, so the former setting stays in force.
    if (value.Contains(TRestoreKind::Enabled) && !OwnerForm(parent()))
        throw EComponentError("Owner が TForm でないと設定できません");
    FRestorePlacement = value;
}

void TCustomSaveProps::FreeNotification(QObject* component)
{
    connect(component, &QObject::destroyed, this, &TCustomSaveProps::ComponentDestroyed, Qt::UniqueConnection);
}

void TCustomSaveProps::ComponentDestroyed(QObject* component)
{
    Notification(component);
}

void TCustomSaveProps::Notification(QObject* component)
{
    if (!component)
        return;
    QObject* owner = parent();
    // For an owner that is no widget this is the moment to save: destroyed is emitted before the
    // owner's child objects are deleted, so bindings to them can still be read.
    if (component == owner && !qobject_cast<QWidget*>(owner) && FAutoSave)
        SaveReportingErrors();
    // SetCompo(nullptr) only compares and drops the pointer, so it calls nothing on the dying
    // component. The binding itself stays in the list and is skipped from now on.
    for (int i = 0; i < FProps->Count(); ++i)
        if (FProps->Items(i)->Compo() == component)
            FProps->Items(i)->SetCompo(nullptr);
}

void TCustomSaveProps::SaveReportingErrors()
{
    // Called from event delivery and destruction, where an exception must not escape.
    try {
        Save();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

bool TCustomSaveProps::eventFilter(QObject* watched, QEvent* event)
{
    if (FHooked && watched == parent()) {
        bool destroying = false;
        if (event->type() == QEvent::PlatformSurface) {
            const auto type = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
            destroying = type == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed;
            if (type == QPlatformSurfaceEvent::SurfaceCreated)
                FOwnerHasWindow = true;
        } else if (event->type() == QEvent::WinIdChange) {
            // Re-creating a window announces the old one's end only by its id going to 0.
            const bool hasWindow = static_cast<QWidget*>(watched)->internalWinId() != 0;
            destroying = !hasWindow;
            if (hasWindow)
                FOwnerHasWindow = true;
        }
        // The end of one window can show both as a surface event and as an id of 0. The flag lets
        // only the first of them save, and a new window sets it again.
        if (destroying && FOwnerHasWindow) {
            FOwnerHasWindow = false;
            SaveReportingErrors();
        }
    }
    return QObject::eventFilter(watched, event);
}

void TCustomSaveProps::Loaded()
{
    if (AutoLoad)
        Load();
}

void TCustomSaveProps::Load()
{
    // A failing handler does not keep the settings from being loaded.
    try {
        Fire(OnBeforeLoad, this);
    } catch (...) {
    }
    // Keeps the store open for the whole load, so each read below works on the same copy and does
    // not open the file again.
    const TReading reading(*this);
    // Save returns at once while this is set. A property setter or handler that asks for a save
    // would otherwise write values that are only half loaded.
    FLoading = true;
    const auto loading = qScopeGuard([this] { FLoading = false; });
    for (int i = 0; i < FProps->Count(); ++i) {
        TProp* p = FProps->Items(i);
        QString section, key;
        if (!p->GetSectionKey(section, key))
            continue;
        // Objects are left out because they are spread over several numbered keys and the plain
        // key need not exist. A value that is missing leaves the property as it is.
        const bool exists = p->ValueKind() != vkObject && p->ValueKind() != vkNone && ValueExists(section, key);
        switch (p->ValueKind()) {
        case vkOrd:
            if (exists)
                p->SetOrdValue(ReadOrd(section, key));
            break;
        case vkStr:
            if (exists)
                p->SetStrValue(ReadStr(section, key));
            break;
        case vkFloat:
            if (exists)
                p->SetFloatValue(ReadFloat(section, key));
            break;
        case vkObject:
            ReadObject(section, key, p->GetObjectValue());
            break;
        case vkNone:
            break;
        }
        // Must follow the setters above, because it reads the property to learn which value the
        // loaded text led to.
        if (exists)
            p->RememberLoaded(ReadStr(section, key));
    }
    if (OnFindOrdValue || OnFindStrValue)
        for (const QString& section : FFindKeys)
            FindValues(section);
    if (FRestorePlacement.Contains(TRestoreKind::Enabled)) {
        TPlacementValues values{};
        // All five numbers are needed; when one is missing the window is left alone, not placed
        // from a partial rectangle.
        bool all = true;
        for (int i = 0; i < 5 && all; ++i) {
            const QString key = PlacementKey(i);
            all = ValueExists(kPlacementSection, key);
            if (all)
                values[std::size_t(i)] = ReadOrd(kPlacementSection, key);
        }
        if (all)
            SetPlacement(values);
    }
    // The store is still open and FLoading still set, so the handler can read more values, but a
    // Save from it does nothing.
    Fire(OnAfterLoad, this);
}

void TCustomSaveProps::Save()
{
    if (FLoading)
        return;
    TWriting writing(*this);
    {
        // The writes below use pairs that belong to the bindings, which CheckDuplicate would
        // refuse; while this is set it lets them pass.
        FSaving = true;
        const auto saving = qScopeGuard([this] { FSaving = false; });
        for (int i = 0; i < FProps->Count(); ++i) {
            TProp* p = FProps->Items(i);
            QString section, key;
            if (!p->GetSectionKey(section, key))
                continue;
            // Nothing changed since the load, so the text goes back as it was found. Objects have
            // no remembered text and are written anew each time.
            if (p->ValueKind() != vkObject && p->KeepsLoaded()) {
                WriteStr(section, key, p->LoadedText());
                continue;
            }
            switch (p->ValueKind()) {
            case vkOrd:
                WriteOrd(section, key, p->GetOrdValue());
                break;
            case vkStr:
                WriteStr(section, key, p->GetStrValue());
                break;
            case vkFloat:
                WriteFloat(section, key, p->GetFloatValue());
                break;
            case vkObject:
                WriteObject(section, key, p->GetObjectValue());
                break;
            case vkNone:
                break;
            }
        }
        if (FRestorePlacement.Contains(TRestoreKind::Enabled)) {
            TPlacementValues values{};
            GetPlacement(values);
            for (int i = 0; i < 5; ++i)
                WriteOrd(kPlacementSection, PlacementKey(i), values[std::size_t(i)]);
        }
    }
    // Fired before the store is closed, so what the handler writes goes out in the same save.
    // FSaving is off again by now, so a handler that uses the section and key of a binding gets
    // the duplicate error.
    Fire(OnAfterSave, this);
    writing.Close();
}

QString TCustomSaveProps::PlacementKey(int index) const
{
    static const char* const names[] = {"Left", "Top", "Right", "Bottom", "State"};
    const QString owner = parent() ? parent()->objectName() : QString();
    // A form named MainForm gets MainFormLeft, MainFormTop and so on, which keeps several forms
    // apart in the one placement section. An index outside 0 to 4 gives the bare name.
    return (index >= 0 && index < 5) ? owner + QLatin1String(names[index]) : owner;
}

void TCustomSaveProps::GetPlacement(TPlacementValues& values) const
{
    const QWidget* form = RequireForm(parent());
    // normalGeometry() is the place the window returns to after being maximized or minimized;
    // while it is not valid, the present geometry stands in.
    const QRect r = form->normalGeometry().isValid() ? form->normalGeometry() : form->geometry();
    values[0] = r.left();
    values[1] = r.top();
    // Right and bottom are stored exclusive: left 100 and width 640 give 740, where QRect::right()
    // would give 739 and StoredRect would lose a pixel each time.
    values[2] = r.left() + r.width();
    values[3] = r.top() + r.height();
    // Minimized is asked first, so a maximized window that is minimized is stored as 1.
    if (form->isMinimized())
        values[4] = 1;
    else if (form->isMaximized())
        values[4] = 2;
    else
        values[4] = 0;
}

void TCustomSaveProps::SetPlacement(const TPlacementValues& values)
{
    QWidget* form = RequireForm(parent());
    // Otherwise the form keeps the place it has (a form that centres itself stays centred).
    const std::optional<QRect> r = StoredRect(values);
    const bool usable = r && TitleBarOnScreen(form, *r);
    int state = values[4];
    // An unknown state, or one that the settings do not allow, falls back to the normal window.
    if (state < 0 || state > 2 || (state == 1 && !FRestorePlacement.Contains(TRestoreKind::AllowMinimize))
        || (state == 2 && !FRestorePlacement.Contains(TRestoreKind::AllowMaximize)))
        state = 0;
    // Only the three size states are replaced; other flags, such as the active one, are carried
    // over.
    const Qt::WindowStates keep =
        form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    // The rectangle is the normal one: set it while the window is in its normal state.
    if (usable) {
        form->setWindowState(keep);
        form->setGeometry(*r);
    }
    const Qt::WindowStates target = keep
        | (state == 1       ? Qt::WindowMinimized
               : state == 2 ? Qt::WindowMaximized
                            : Qt::WindowNoState);
    // Also reached without a usable rectangle, so a maximized window comes back maximized even
    // when its old screen is gone.
    form->setWindowState(target);
}

void TCustomSaveProps::CheckDuplicate(const QString& section, const QString& key) const
{
    if (FSaving)
        return;
    // No binding is left out here: a value written by hand must not land on a pair that any valid
    // binding uses, because the next save would overwrite it.
    if (!FProps->IsUnique(nullptr, section, key))
        throw EComponentError(
            QStringLiteral("セクション名 %1 とキー名 %2 の組み合わせが重複しています").arg(section, key).toStdString());
}

// ---------------------------------------------------------------- TIniSaveProps

TIniSaveProps::TIniSaveProps(QObject* owner) : TCustomSaveProps(owner) { }

TIniSaveProps::~TIniSaveProps()
{
    FIniFile.reset();
}

QString ChooseIniFile(const QString& programFile, const QString& userFolder)
{
    const QFileInfo program(programFile);
    const QString suffix = program.suffix();
    // The suffix goes together with its dot: app.exe loses four characters and gives app.ini. Only
    // the last suffix counts, so my.tool.exe gives my.tool.ini.
    const QString base = suffix.isEmpty() ? program.fileName() : program.fileName().chopped(suffix.size() + 1);
    const QString name = base + QStringLiteral(".ini");
    const QString beside = QDir(program.absolutePath()).filePath(name);
    const QFileInfo besideInfo(beside);
    // A file already beside the program (a portable copy) is used where it can be written; a
    // new one goes there only where the system keeps settings beside programs. A probe file
    // answers for every system, whatever its permission model says; the save renames a new file
    // over the old one, so the folder must take new files.
    if (besideInfo.exists() ? besideInfo.isWritable() : NewSettingsBesideProgram) {
        // QTemporaryFile removes the probe when it goes out of scope. If it cannot be created, the
        // choice falls through to the user's folder.
        QTemporaryFile probe(QDir(program.absolutePath()).filePath(QStringLiteral("probe-XXXXXX")));
        if (probe.open())
            return beside;
    }
    // The folder may not exist on a first start, and neither the copy below nor a later save could
    // create a file without it.
    QDir().mkpath(userFolder);
    const QString own = QDir(userFolder).filePath(name);
    // The user's own file starts from the settings that came with the program.
    if (!QFileInfo::exists(own) && besideInfo.isFile())
        QFile::copy(beside, own);
    return own;
}

QString TIniSaveProps::GetIniFileName() const
{
    if (!FileName.isEmpty())
        return FileName;
    return ChooseIniFile(QCoreApplication::applicationFilePath(),
                         QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

void TIniSaveProps::RequireOpen(const char* operation) const
{
    // For the operations that work directly on the open file and, unlike ReadOrd or WriteOrd, do
    // not open it themselves.
    if (!FIniFile)
        throw EComponentError(std::string("SaveProp: ") + operation
                              + " needs an open store (call it inside Load or Save)");
}

void TIniSaveProps::BeginRead()
{
    // The file is read by the first opening only; nested ones share the copy in memory. The count
    // goes up last, so that an opening which raises leaves it unchanged.
    if (!FIniFile)
        FIniFile = std::make_unique<TMemIniFile>(GetIniFileName());
    ++FOpenCount;
}

void TIniSaveProps::BeginWrite()
{
    BeginRead();
}

void TIniSaveProps::EndRead()
{
    --FOpenCount;
    if (FOpenCount <= 0 && FIniFile)
        FIniFile.reset();
}

void TIniSaveProps::EndWrite()
{
    --FOpenCount;
    // Inner closings only count down, which is why a save with many values writes the file once.
    if (FOpenCount <= 0 && FIniFile) {
        FIniFile->UpdateFile(); // on failure the copy stays for the next opening
        FIniFile.reset();
    }
}

// Runs body with the store open. Called alone, a write opens the file, changes it and writes it
// out; within Save it only raises the count. If body raises, Close is skipped and the destructor
// of TWriting closes the store quietly.
template <class F>
void TIniSaveProps::Writing(F&& body)
{
    TWriting writing(*this);
    body();
    writing.Close();
}

bool TIniSaveProps::ValueExists(const QString& section, const QString& key)
{
    // Inside Load this only raises the count; called on its own it opens the file and closes it
    // again.
    const TReading reading(*this);
    return FIniFile->ValueExists(Bytes(section), Bytes(key));
}

int TIniSaveProps::ReadOrd(const QString& section, const QString& key)
{
    const TReading reading(*this);
    return ParseOrdText(FIniFile->ReadString(Bytes(section), Bytes(key)));
}

QString TIniSaveProps::ReadStr(const QString& section, const QString& key)
{
    const TReading reading(*this);
    return Text(FIniFile->ReadString(Bytes(section), Bytes(key)));
}

double TIniSaveProps::ReadFloat(const QString& section, const QString& key)
{
    const TReading reading(*this);
    return ParseFloatText(FIniFile->ReadString(Bytes(section), Bytes(key)));
}

void TIniSaveProps::WriteOrd(const QString& section, const QString& key, int value)
{
    CheckDuplicate(section, key);
    Writing([&] { FIniFile->WriteString(Bytes(section), Bytes(key), QByteArray::number(value)); });
}

void TIniSaveProps::WriteStr(const QString& section, const QString& key, const QString& value)
{
    CheckDuplicate(section, key);
    Writing([&] { FIniFile->WriteString(Bytes(section), Bytes(key), Bytes(value)); });
}

void TIniSaveProps::WriteFloat(const QString& section, const QString& key, double value)
{
    CheckDuplicate(section, key);
    Writing([&] { FIniFile->WriteString(Bytes(section), Bytes(key), FloatText(value)); });
}

void TIniSaveProps::WriteObject(const QString& section, const QString& key, QObject* obj)
{
    RequireOpen("WriteObject");
    if (!obj)
        return;
    QList<QByteArray> lines = ObjectToStream(obj).split('\n');
    // The text ends in a line break, so split leaves an empty piece at the end.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The first and last line only frame the object and are the same for each one, so they are not
    // stored; ReadObject puts them back.
    if (lines.size() >= 2) {
        lines.removeFirst();
        lines.removeLast();
    }
    const QByteArray sec = Bytes(section);
    const QByteArray base = Bytes(key);
    // Each line gets its own key: three lines under Font become Font0, Font1 and Font2. ReadObject
    // takes them in the order of the file and does not look at the numbers.
    for (qsizetype i = 0; i < lines.size(); ++i)
        FIniFile->WriteString(sec, base + QByteArray::number(i), lines[i]);
}

void TIniSaveProps::ReadObject(const QString& section, const QString& key, QObject* obj)
{
    RequireOpen("ReadObject");
    if (!obj)
        return;
    const QByteArray sec = Bytes(section);
    const QByteArray base = Bytes(key);
    // The two lists are used in step: the name is taken from one and the value from the other at
    // the same index.
    const QList<QByteArray> all = FIniFile->ReadSectionLines(sec);
    const QList<QByteArray> values = FIniFile->ReadSectionValues(sec);
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (TMemIniFile::LineName(all[i]).startsWith(base))
            lines.append(values[i]);
    if (lines.isEmpty())
        return;
    // Rebuilds the frame that WriteObject took off, since StreamToObject expects a complete text.
    QByteArray text = "object TStreamingDummy\n";
    // The store has its own text encoding while StreamToObject reads UTF-8, so each line is
    // converted.
    for (const QByteArray& line : lines)
        text += Text(line).toUtf8() + '\n';
    text += "end\n";
    StreamToObject(obj, text);
}

void TIniSaveProps::FindValues(const QString& section)
{
    RequireOpen("FindValues");
    // Its bytes stay as read while the handlers change the store.
    const TMemIniFile::TSectionValues found = FIniFile->SectionValues(Bytes(section));
    // Starts anew for each section: a handler that clears it ends this section only, and Load goes
    // on with the next.
    bool Continue = true;
    for (qsizetype i = 0; i < found.Count(); ++i) {
        if (found.Name(i).isEmpty() || found.Value(i).isEmpty())
            continue;
        const QString name = DecodeSettingsText(found.Name(i));
        const QString value = DecodeSettingsText(found.Value(i));
        if (OnFindOrdValue) {
            QString s = value.toLower();
            if (s.startsWith(QLatin1String("0x")))
                s = QLatin1Char('$') + s.mid(2);
            int number = 0;
            // With both handlers set, a value goes to one of them: 0x10 reaches OnFindOrdValue as
            // 16, while abc goes on to OnFindStrValue. Without OnFindOrdValue, numbers too are
            // reported as text.
            if (TryParseStoreInt(s, number)) {
                Fire(OnFindOrdValue, this, section, name, number, Continue);
                if (!Continue)
                    break;
                continue;
            }
        }
        Fire(OnFindStrValue, this, section, name, value, Continue);
        if (!Continue)
            break;
    }
}

void TIniSaveProps::Save()
{
    // The base class asks this too, but only after the sections below would have been cleared;
    // they would then stay empty.
    if (FLoading)
        return;
    Writing([&] {
        // An object that had five lines and now has three would leave two old ones behind, and
        // ReadObject would pick them up. Hence its whole section is emptied first. This is a loop
        // of its own because clearing during the writes could remove values that another binding
        // had just put into the same section.
        for (int i = 0; i < Props().Count(); ++i) {
            TProp* p = Props().Items(i);
            QString section, key;
            if (p->ValueKind() != vkObject || !p->GetSectionKey(section, key))
                continue;
            FIniFile->ClearSection(Bytes(section));
        }
        // The store is already open, so the save inside only changes the copy in memory; the file
        // is written when Writing closes it.
        TCustomSaveProps::Save();
    });
}

// ---------------------------------------------------------------- streaming

QByteArray ObjectToStream(QObject* obj)
{
    TStreamingDummy dummy;
    dummy.Obj = obj;
    return ObjectToText(&dummy).join(QLatin1Char('\n')).toUtf8() + '\n';
}

void StreamToObject(QObject* obj, const QByteArray& stream)
{
    TStreamingDummy dummy;
    dummy.Obj = obj;
    QStringList lines = QString::fromUtf8(stream).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    TextToObject(lines, &dummy);
}

} // namespace verandel

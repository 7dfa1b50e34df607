/*
 * Moves the bound properties between their components and a store whose read and write calls a
 * subclass supplies, and chooses when to do so. With AutoSave on, a widget owner is saved when its
 * native window goes away, which an event filter notices, and another kind of owner when it is
 * destroyed. FLoading makes Save return at once while a load runs, and FSaving turns off the
 * duplicate check for the component's own writes. Window placement travels with the properties as
 * five numbers when it is enabled.
 */
#include "components/SaveProp.h"
#include "components/SavePropShared.h"

#include "platform/system/ComponentError.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FramePlace.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QPlatformSurfaceEvent>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <climits>

namespace verandel {

using namespace save_props;

namespace {

const QString PlacementSection = QStringLiteral("WindowPlacement");

QWidget* OwnerForm(const QObject* Owner)
{
    auto* w = qobject_cast<QWidget*>(const_cast<QObject*>(Owner));
    return (w && w->isWindow()) ? w : nullptr;
}

QWidget* RequireForm(const QObject* Owner)
{
    QWidget* form = OwnerForm(Owner);
    if (!form)
        throw EComponentError("SaveProp: the owner is not a top-level window");
    return form;
}

// The stored rectangle, when it is one: right of left, below top, its sizes within int.
std::optional<QRect> StoredRect(const TPlacementValues& Values)
{
    // Taken in 64 bits because the difference of two ints can overflow: from -2000000000 to
    // 2000000000 is 4000000000, which is then refused as larger than INT_MAX.
    const qint64 width = qint64(Values[2]) - Values[0];
    const qint64 height = qint64(Values[3]) - Values[1];
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return std::nullopt;
    return QRect(Values[0], Values[1], int(width), int(height));
}

// The strip along the top of the window, where its title bar is grabbed, would lie wholly
// on the screens, at the size the form can take.
bool TitleBarOnScreen(const QWidget* Form, const QRect& R)
{
    const QSize size = R.size().expandedTo(Form->minimumSize()).boundedTo(Form->maximumSize());
    const int bar = qBound(1, Form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Form), size.height());
    QRect screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens |= screen->availableGeometry();
    // Within the screens' bounds first, in 64 bits, so that the region below never overflows.
    if (screens.isEmpty() || R.left() < screens.left() || R.top() < screens.top()
        || qint64(R.left()) + size.width() - 1 > screens.right() || qint64(R.top()) + bar - 1 > screens.bottom())
        return false;
    // Each screen is cut out of the strip, and an empty rest means full cover. A strip from x 1800
    // to 2199 passes on two 1920-wide screens side by side, although neither holds it alone.
    QRegion uncovered(QRect(R.topLeft(), QSize(size.width(), bar)));
    for (const QScreen* screen : QGuiApplication::screens())
        uncovered -= screen->availableGeometry();
    return uncovered.isEmpty();
}

// Gives a window its stored frame size once its frame is known: a window manager frames a
// window only when it shows (Windows as soon as the native window exists).
class TFrameSizeOnShow : public QObject {
public:
    TFrameSizeOnShow(QWidget* Form, QSize FrameSize) : QObject(Form), FForm(Form), FFrameSize(FrameSize)
    {
        Form->installEventFilter(this);
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // The native window may not exist before Show, so the filter goes on it only here. If the
        // frame is still unknown, a later Expose tries again.
        const bool shown = Watched == FForm && Event->type() == QEvent::Show;
        if (shown && FForm->windowHandle())
            FForm->windowHandle()->installEventFilter(this);
        if (shown || (Watched == FForm->windowHandle() && Event->type() == QEvent::Expose)) {
            if (const QMargins frame = FrameMargins(FForm); !frame.isNull()) {
                // The stored size includes the frame: 800 by 600 with margins of 8 left, right and
                // bottom and 31 on top leaves 784 by 561 for the widget. The object goes by
                // deleteLater because it is still running its own filter.
                FForm->resize(FFrameSize.shrunkBy(frame));
                deleteLater();
            }
        }
        return false;
    }

private:
    QWidget* FForm;
    QSize FFrameSize;
};

} // namespace

// ---------------------------------------------------------------- TCustomSaveProps

TCustomSaveProps::TCustomSaveProps(QObject* Owner) : QObject(Owner), FProps(std::make_unique<TProps>(this))
{
    SetAutoSave(true);
}

TCustomSaveProps::~TCustomSaveProps()
{
    if (FHooked && parent())
        parent()->removeEventFilter(this);
}

void TCustomSaveProps::SetAutoSave(bool Value)
{
    if (Value == FAutoSave)
        return;
    FAutoSave = Value;
    QObject* owner = parent();
    if (!owner)
        return;
    if (auto* w = qobject_cast<QWidget*>(owner)) {
        if (Value) {
            w->installEventFilter(this);
            FHooked = true;
            // internalWinId() does not create a native window, as winId() would.
            FOwnerHasWindow = w->internalWinId() != 0;
        } else {
            if (FHooked)
                w->removeEventFilter(this);
            FHooked = false;
        }
        return;
    }
    // Turning this off leaves the connection in place; Notification checks FAutoSave before it
    // saves.
    if (Value)
        FreeNotification(owner);
}

void TCustomSaveProps::SetRestorePlacement(TRestorePlacement Value)
{
    if (Value.Contains(TRestoreKind::Enabled) && !OwnerForm(parent()))
        throw EComponentError("Owner が TForm でないと設定できません");
    FRestorePlacement = Value;
    if (Value.Contains(TRestoreKind::Enabled) && !FFrame)
        FFrame = new TFrameMemory(OwnerForm(parent()));
}

void TCustomSaveProps::FreeNotification(QObject* Component)
{
    // Several bindings may name the same component; a unique connection still reports its end
    // once.
    connect(Component, &QObject::destroyed, this, &TCustomSaveProps::ComponentDestroyed, Qt::UniqueConnection);
}

void TCustomSaveProps::ComponentDestroyed(QObject* Component)
{
    Notification(Component);
}

void TCustomSaveProps::Notification(QObject* Component)
{
    if (!Component)
        return;
    QObject* owner = parent();
    if (Component == owner && !qobject_cast<QWidget*>(owner) && FAutoSave)
        SaveReportingErrors();
    for (int i = 0; i < FProps->Count(); ++i)
        if (FProps->Items(i)->Compo() == Component)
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

// Two events can announce the same window's end: the surface event and the id going to 0.
// FOwnerHasWindow lets the first one save and is cleared before saving, so the second does
// nothing. A new surface or id sets it again, and that window is saved in its turn.
bool TCustomSaveProps::eventFilter(QObject* Watched, QEvent* Event)
{
    if (FHooked && Watched == parent()) {
        bool destroying = false;
        if (Event->type() == QEvent::PlatformSurface) {
            const auto type = static_cast<QPlatformSurfaceEvent*>(Event)->surfaceEventType();
            destroying = type == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed;
            if (type == QPlatformSurfaceEvent::SurfaceCreated)
                FOwnerHasWindow = true;
        } else if (Event->type() == QEvent::WinIdChange) {
            // Re-creating a window announces the old one's end only by its id going to 0.
            const bool hasWindow = static_cast<QWidget*>(Watched)->internalWinId() != 0;
            destroying = !hasWindow;
            if (hasWindow)
                FOwnerHasWindow = true;
        }
        if (destroying && FOwnerHasWindow) {
            FOwnerHasWindow = false;
            SaveReportingErrors();
        }
    }
    return QObject::eventFilter(Watched, Event);
}

void TCustomSaveProps::Loaded()
{
    if (AutoLoad)
        Load();
}

void TCustomSaveProps::Load()
{
    // A failing handler does not stop the load. It runs before the store is opened for this load,
    // so a change it makes to the file name can still take effect.
    try {
        Fire(OnBeforeLoad, this);
    } catch (...) {
    }
    const TReading reading(*this);
    FLoading = true;
    const auto loading = qScopeGuard([this] { FLoading = false; });
    for (int i = 0; i < FProps->Count(); ++i) {
        TProp* p = FProps->Items(i);
        QString section, key;
        if (!p->GetSectionKey(section, key))
            continue;
        // An object need not have a value under its own key (the ini store numbers its lines), so
        // it is read without this test.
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
        // The raw text is kept so that Save can write an unchanged value back just as it stood:
        // 0x1F stays 0x1F and does not become 31.
        if (exists)
            p->RememberLoaded(ReadStr(section, key));
    }
    if (OnFindOrdValue || OnFindStrValue)
        for (const QString& section : FFindKeys)
            FindValues(section);
    if (FRestorePlacement.Contains(TRestoreKind::Enabled)) {
        TPlacementValues values{};
        bool all = true;
        for (int i = 0; i < 5 && all; ++i) {
            const QString key = PlacementKey(i);
            all = ValueExists(PlacementSection, key);
            if (all)
                values[std::size_t(i)] = ReadOrd(PlacementSection, key);
        }
        if (all)
            SetPlacement(values);
    }
    // Still inside the load: the store is open, and Save called from this handler returns at once.
    Fire(OnAfterLoad, this);
}

void TCustomSaveProps::Save()
{
    if (FLoading)
        return;
    TWriting writing(*this);
    {
        // The keys written here belong to the bindings themselves, so CheckDuplicate would refuse
        // them. The block ends before OnAfterSave, whose own writes are checked again.
        FSaving = true;
        const auto saving = qScopeGuard([this] { FSaving = false; });
        for (int i = 0; i < FProps->Count(); ++i) {
            TProp* p = FProps->Items(i);
            QString section, key;
            if (!p->GetSectionKey(section, key))
                continue;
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
                WriteOrd(PlacementSection, PlacementKey(i), values[std::size_t(i)]);
        }
    }
    // The store is still open here, so values this handler writes go out with the same close.
    Fire(OnAfterSave, this);
    writing.Close();
}

// The owner's name comes first so that several forms can share the section: a form named Main uses
// MainLeft. An index outside 0 to 4 gives the bare name.
QString TCustomSaveProps::PlacementKey(int Index) const
{
    static const char* const names[] = {"Left", "Top", "Right", "Bottom", "State"};
    const QString owner = parent() ? parent()->objectName() : QString();
    return (Index >= 0 && Index < 5) ? owner + QLatin1String(names[Index]) : owner;
}

void TCustomSaveProps::GetPlacement(TPlacementValues& Values) const
{
    const QWidget* form = RequireForm(parent());
    // The frame's rectangle, as the window system's placement is: the frame is gone once the
    // window has closed.
    const QRect r = NormalFrameRect(form, FFrame ? FFrame->Margins() : FrameMargins(form));
    Values[0] = r.left();
    Values[1] = r.top();
    // Right and bottom lie one past the last pixel, unlike QRect::right(): left 100 and width 800
    // store 900, and StoredRect gets 800 back from 900 - 100.
    Values[2] = r.left() + r.width();
    Values[3] = r.top() + r.height();
    if (form->isMinimized())
        Values[4] = 1;
    else if (form->isMaximized())
        Values[4] = 2;
    else
        Values[4] = 0;
}

void TCustomSaveProps::SetPlacement(const TPlacementValues& Values)
{
    QWidget* form = RequireForm(parent());
    // Otherwise the form keeps the place it has (a form that centres itself stays centred).
    const std::optional<QRect> r = StoredRect(Values);
    const bool usable = r && TitleBarOnScreen(form, *r);
    int state = Values[4];
    if (state < 0 || state > 2 || (state == 1 && !FRestorePlacement.Contains(TRestoreKind::AllowMinimize))
        || (state == 2 && !FRestorePlacement.Contains(TRestoreKind::AllowMaximize)))
        state = 0;
    const Qt::WindowStates keep =
        form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    // The rectangle is the normal one: set it while the window is in its normal state.
    if (usable) {
        form->setWindowState(keep);
        // A window not yet shown may have no frame, and then it takes the whole stored size for
        // now; TFrameSizeOnShow takes the frame off later. A fixed-size window is left out because
        // its size cannot change.
        const QMargins frame = FrameMargins(form);
        form->resize(r->size().shrunkBy(frame));
        MoveFrame(form, r->topLeft());
        if (frame.isNull() && form->minimumSize() != form->maximumSize() && !form->isVisible())
            new TFrameSizeOnShow(form, r->size());
    }
    const Qt::WindowStates target = keep
        | (state == 1       ? Qt::WindowMinimized
               : state == 2 ? Qt::WindowMaximized
                            : Qt::WindowNoState);
    // Comes last, so that maximizing leaves the rectangle set above as the normal one. It is
    // applied even when the rectangle was refused.
    form->setWindowState(target);
}

// Guards writes made outside Save's own loop, such as those of a handler, against a section and
// key that a valid binding uses. Null leaves no binding out of the comparison.
void TCustomSaveProps::CheckDuplicate(const QString& Section, const QString& Key) const
{
    if (FSaving)
        return;
    if (!FProps->IsUnique(nullptr, Section, Key))
        throw EComponentError(
            QStringLiteral("セクション名 %1 とキー名 %2 の組み合わせが重複しています").arg(Section, Key).toStdString());
}

} // namespace verandel

/*
 * Follows one widget, or the form around it, through an event filter and keeps its native window
 * id up to date. Changing the control or the target first removes the hook and then installs it
 * anew. Events reach HookProc, which marks the id as pending when a window appears, has
 * HandleChanged read it at a later event, and then offers the event to WndProc.
 */
#include "components/CTLHOOK.h"
#include "platform/system/ComponentError.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>

namespace verandel {

QWidget* FindOwnerForm(QObject* Component)
{
    for (QObject* c = Component; c; c = c->parent()) {
        if (c->isWidgetType())
            return static_cast<QWidget*>(c)->window();
    }
    return nullptr;
}

TControlHook::TControlHook(QObject* Owner) : QObject(Owner) { }

TControlHook::~TControlHook()
{
    SetHooked(false);
}

void TControlHook::SetControl(QWidget* Value)
{
    SetHooked(false);
    FControl = Value;
    SetHooked(true);
}

void TControlHook::SetTarget(THookTarget Value)
{
    SetHooked(false);
    FTarget = Value;
    SetHooked(true);
}

void TControlHook::Loaded()
{
    SetControl(FControl);
}

QWidget* TControlHook::GetHookTarget() const
{
    if (FTarget == htForm)
        return FindOwnerForm(FControl ? static_cast<QObject*>(FControl.data()) : const_cast<TControlHook*>(this));
    return FControl;
}

void TControlHook::SetHooked(bool Active)
{
    if (FDesigning)
        return;
    if (!Active) {
        if (!FHookControl)
            return;
        FHookControl->removeEventFilter(this);
        FHookHandle = 0;
        FHookControl = nullptr;
        FHookObject = nullptr;
        return;
    }
    QWidget* t = GetHookTarget();
    // winId() creates the native window when there is none yet, so a hooked widget has a real id
    // from the start. Without a target, htForm raises and htControl stays quietly unhooked.
    if (!t || t->winId() == 0) {
        if (FTarget == htForm)
            throw EComponentError("フック先を特定できません。");
        return;
    }
    FHookHandle = t->winId();
    FHookControl = t;
    FHookObject = t;
    // Unhooking leaves this connection in place, so hooking the same widget again must not add a
    // second one. HookedDestroyed compares the sender because a formerly hooked widget still
    // reports here.
    connect(t, &QObject::destroyed, this, &TControlHook::HookedDestroyed, Qt::UniqueConnection);
    t->installEventFilter(this);
}

void TControlHook::HookedDestroyed(QObject* Obj)
{
    if (!FHookObject || Obj != FHookObject)
        return;
    // Forget it first, so nothing reached from HandleChanged can touch the dying object.
    FHookControl = nullptr;
    FHookObject = nullptr;
    HandleChanged(hcDestroyed);
}

bool TControlHook::eventFilter(QObject* Watched, QEvent* Event)
{
    if (FHookObject && Watched == FHookObject)
        return HookProc(Event);
    return false;
}

bool TControlHook::HookProc(QEvent* Message)
{
    switch (Message->type()) {
    case QEvent::PlatformSurface:
        if (static_cast<QPlatformSurfaceEvent*>(Message)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
            FHookHandle = PendingHandle;
        else
            HandleChanged(hcDestroyed);
        break;
    case QEvent::WinIdChange:
        if (FHookControl->internalWinId() != 0)
            FHookHandle = PendingHandle;
        else
            HandleChanged(hcDestroyed);
        break;
    default:
        // The first other event after creation reads the id. internalWinId() is asked because
        // winId() would itself create a window.
        if (FHookHandle == PendingHandle && FHookControl && FHookControl->internalWinId() != 0)
            HandleChanged(hcCreated);
        break;
    }
    return WndProc(Message);
}

void TControlHook::HandleChanged(THandleChange Change)
{
    if (Change == hcDestroyed)
        FHookHandle = 0;
    else if (FHookControl)
        FHookHandle = FHookControl->winId();
}

bool TControlHook::WndProc(QEvent*)
{
    return false;
}

} // namespace verandel

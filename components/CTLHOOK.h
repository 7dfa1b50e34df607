#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

class QEvent;

namespace verandel {

// Sees every event of one widget (or of the form that holds it) before the widget does, as an
// event filter on the widget object, so it survives re-creation of the native window. Keeps the
// native handle current and tells descendants when it went away and when a new one exists.
class TControlHook : public QObject {
    Q_OBJECT
    Q_PROPERTY(QWidget* Control READ Control WRITE SetControl)

public:
    enum THookTarget : quint8 { htControl, htForm };
    Q_ENUM(THookTarget)
    enum THandleChange : quint8 { hcDestroyed, hcCreated };
    Q_ENUM(THandleChange)

    // FHookHandle from a new native window's creation until its id has been read.
    static constexpr WId PendingHandle = ~WId(0);

    explicit TControlHook(QObject* Owner = nullptr);
    ~TControlHook() override;

    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* Value);
    THookTarget Target() const { return FTarget; }
    void SetTarget(THookTarget Value);

    // The owner calls this once all properties are set; installs the hook once more.
    virtual void Loaded();

    QWidget* HookControl() const { return FHookControl; }
    WId HookHandle() const { return FHookHandle; }

protected:
    // At hcDestroyed the control may be half destroyed: touch nothing of it.
    virtual void HandleChanged(THandleChange Change);
    // True when the event is taken and must not reach the control.
    virtual bool WndProc(QEvent* Message);

    void SetHooked(bool Active);
    QWidget* GetHookTarget() const;
    bool HookProc(QEvent* Message);
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    bool FDesigning = false; // never set at run time
    THookTarget FTarget = htControl;
    QPointer<QWidget> FControl;
    QWidget* FHookControl = nullptr;
    WId FHookHandle = 0;

private:
    void HookedDestroyed(QObject* Obj);

    // The hooked object as a QObject: compared after its widget part is gone.
    QObject* FHookObject = nullptr;
};

using THookTarget = TControlHook::THookTarget;
using THandleChange = TControlHook::THandleChange;
inline constexpr THookTarget htControl = TControlHook::htControl;
inline constexpr THookTarget htForm = TControlHook::htForm;
inline constexpr THandleChange hcDestroyed = TControlHook::hcDestroyed;
inline constexpr THandleChange hcCreated = TControlHook::hcCreated;

// The form (top-level widget) that holds Component: its own window() for a widget, else that
// of the nearest widget among its owners; nullptr when there is none.
QWidget* FindOwnerForm(QObject* Component);

} // namespace verandel

/*
 * Tests that TControlHook sees the events of a control, or of the form around it, before the
 * control does, and that it follows the window handle as that is lost and made anew.
 * TRecordingHook and TRecordingEdit write into one shared QStringList, so the order of its lines
 * is the order of delivery. Both keep only a pointer to the list, which is why each test declares
 * it before the objects that use it.
 */
#include <QTest>
#include <QFrame>
#include <QLineEdit>
#include <QVBoxLayout>
#include "components/CTLHOOK.h"
#include "platform/system/ComponentError.h"

#include <memory>

using namespace verandel;

namespace {
// Types above QEvent::User are free for programs, so Qt's own events can't be mistaken for them.
// QEvent::User is 1000, so a hooked Probe is logged as "hook 1001".
const QEvent::Type Probe = QEvent::Type(QEvent::User + 1);
const QEvent::Type Swallowed = QEvent::Type(QEvent::User + 2);

// Writes what the hook sees into a log that outlives it.
class TRecordingHook : public TControlHook {
public:
    TRecordingHook(QObject* Owner, QStringList* Log) : TControlHook(Owner), FLog(Log) { }

protected:
    void HandleChanged(THandleChange Change) override
    {
        // The base class goes first, so the log line is written after it has dealt with the
        // change.
        TControlHook::HandleChanged(Change);
        FLog->append(Change == hcCreated ? QStringLiteral("created") : QStringLiteral("destroyed"));
    }
    bool WndProc(QEvent* Message) override
    {
        // Other events are left out of the log, because showing or painting a widget would add
        // lines that the exact comparisons don't expect.
        if (Message->type() == Probe || Message->type() == Swallowed)
            FLog->append(QStringLiteral("hook %1").arg(Message->type()));
        else if (Message->type() == QEvent::WinIdChange)
            FLog->append(FHookHandle == PendingHandle ? QStringLiteral("id pending")
                                                      : QStringLiteral("id %1").arg(FHookHandle));
        // True stops the event here, so a Swallowed event never reaches the control; Probe passes
        // through.
        return Message->type() == Swallowed;
    }

private:
    QStringList* FLog;
};

// Logs the probes that get past the hook. It makes the protected create() and destroy() public, so
// a test can replace the native window directly.
class TRecordingEdit : public QLineEdit {
public:
    TRecordingEdit(QStringList* Log, QWidget* Parent = nullptr) : QLineEdit(Parent), FLog(Log) { }
    using QWidget::create;
    using QWidget::destroy;

protected:
    bool event(QEvent* E) override
    {
        if (E->type() == Probe || E->type() == Swallowed)
            FLog->append(QStringLiteral("control %1").arg(E->type()));
        return QLineEdit::event(E);
    }

private:
    QStringList* FLog;
};

// sendEvent delivers before it returns, so the log can be compared right after and the event may
// live on the stack.
void Send(QObject* Receiver, QEvent::Type Type)
{
    QEvent e(Type);
    QCoreApplication::sendEvent(Receiver, &e);
}

// Has to match the text written in TRecordingHook::WndProc.
QString HookLine(QEvent::Type T)
{
    return QStringLiteral("hook %1").arg(T);
}
QString ControlLine(QEvent::Type T)
{
    return QStringLiteral("control %1").arg(T);
}
} // namespace

class TestControlHook : public QObject {
    Q_OBJECT
private slots:
    void defaultsHookNothingUntilControlIsSet()
    {
        QStringList log;
        QObject owner;
        auto* hook = new TRecordingHook(&owner, &log);
        // With the default target a missing control is no error, unlike with htForm, where Loaded
        // raises.
        hook->Loaded();
        QCOMPARE(hook->HookControl(), nullptr);
        QCOMPARE(hook->HookHandle(), WId(0));

        TRecordingEdit edit(&log);
        hook->SetControl(&edit);
        QCOMPARE(hook->HookControl(), &edit);
        QVERIFY(edit.internalWinId() != 0); // reading the handle created it
        QCOMPARE(hook->HookHandle(), edit.internalWinId());

        Send(&edit, Probe);
        Send(&edit, Swallowed);
        // The log wasn't cleared after SetControl, so this also shows that hooking a control adds
        // no line of its own.
        QCOMPARE(log, QStringList({HookLine(Probe), ControlLine(Probe), HookLine(Swallowed)}));

        // The same control again: reinstalled once, not twice.
        log.clear();
        hook->SetControl(&edit);
        Send(&edit, Probe);
        QCOMPARE(log, QStringList({HookLine(Probe), ControlLine(Probe)}));

        // Gone with the hook: the control behaves as if never hooked.
        delete hook;
        log.clear();
        Send(&edit, Probe);
        Send(&edit, Swallowed);
        QCOMPARE(log, QStringList({ControlLine(Probe), ControlLine(Swallowed)}));
    }

    void formTargetFindsTheForm_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("owned by the form") << "owner";
        QTest::newRow("owned through a plain object") << "indirect";
        QTest::newRow("control on a panel") << "panel";
    }
    // The "panel" hook has no owner, so the form can only be found upwards from its control. The
    // other two set no control and leave only the owner chain, once with a plain QObject in
    // between.
    void formTargetFindsTheForm()
    {
        QFETCH(QString, kind);
        QStringList log;
        QWidget form;
        auto* panel = new QFrame(&form);
        auto* edit = new TRecordingEdit(&log, panel);
        QObject* owner = &form;
        if (kind == "indirect")
            owner = new QObject(&form);
        auto* hook = new TRecordingHook(kind == "panel" ? nullptr : owner, &log);
        // Frees the hook that has no owner. In the other cases the form deletes it, and this
        // pointer stays null.
        std::unique_ptr<TRecordingHook> unowned(kind == "panel" ? hook : nullptr);
        if (kind == "panel")
            hook->SetControl(edit);
        hook->SetTarget(htForm);
        QCOMPARE(hook->HookControl(), &form);
        QCOMPARE(hook->HookHandle(), form.internalWinId());
        Send(edit, Probe);
        QCOMPARE(log, QStringList({ControlLine(Probe)})); // the control itself is not hooked
    }

    void formTargetWithoutFormRaises()
    {
        QStringList log;
        QObject owner;
        auto* hook = new TRecordingHook(&owner, &log);
        try {
            hook->SetTarget(htForm);
            QFAIL("no exception");
        } catch (const EComponentError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("フック先を特定できません。"));
        }
        QCOMPARE(hook->HookControl(), nullptr);
        QCOMPARE(hook->HookHandle(), WId(0));
        // The target is still htForm after the failed call, so Loaded searches again and raises
        // again.
        QVERIFY_THROWS_EXCEPTION(EComponentError, hook->Loaded());
    }

    void recreatedWindowKeepsHook_data()
    {
        QTest::addColumn<bool>("byFlag");
        QTest::newRow("window flag on a shown window") << true;
        QTest::newRow("destroy and create") << false;
    }
    void recreatedWindowKeepsHook()
    {
        QFETCH(bool, byFlag);
        QStringList log;
        TRecordingEdit form(&log);
        TRecordingHook hook(nullptr, &log);
        hook.SetControl(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(hook.HookHandle(), form.internalWinId());
        log.clear();

        if (byFlag) {
            // Changing a flag hides a shown window and drops its handle, so show() is needed to
            // get a new one.
            form.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            QCOMPARE(hook.HookHandle(), WId(0));
            form.show();
        } else {
            form.destroy();
            QCOMPARE(hook.HookHandle(), WId(0));
            form.create();
        }
        Send(&form, Probe);
        QVERIFY(form.internalWinId() != 0);
        QCOMPARE(hook.HookHandle(), form.internalWinId());
        // The handle goes, the new id is pending at its creation and taken at the next event.
        // (destroy() reports the loss twice: surface, then id.)
        log.removeDuplicates();
        // Only first occurrences are left: "destroyed", "id 0", "destroyed", "id 0" becomes one of
        // each, and the order stays.
        QCOMPARE(log, QStringList({"destroyed", "id 0", "id pending", "created", HookLine(Probe), ControlLine(Probe)}));
    }

    void controlFreedFirst()
    {
        QStringList log;
        QObject owner;
        auto* hook = new TRecordingHook(&owner, &log);
        auto* edit = new TRecordingEdit(&log);
        hook->SetControl(edit);
        log.clear();
        // The hook outlives its control here, so it has to clear its pointers and handle by
        // itself.
        delete edit;
        QVERIFY(log.contains(QStringLiteral("destroyed")));
        QCOMPARE(hook->HookControl(), nullptr);
        QCOMPARE(hook->HookHandle(), WId(0));
        QCOMPARE(hook->Control(), nullptr);
        hook->Loaded(); // reaches nothing freed
        QCOMPARE(hook->HookControl(), nullptr);
        delete hook;
    }

    void namedControlFreedWhileFormStaysHooked()
    {
        QStringList log;
        QWidget form;
        auto* edit = new QLineEdit(&form);
        auto* hook = new TRecordingHook(&form, &log);
        hook->SetControl(edit);
        // From here Control() and HookControl() differ: the edit is only named, while the form is
        // hooked. Freeing the edit must clear the first and leave the second.
        hook->SetTarget(htForm);
        QCOMPARE(hook->HookControl(), &form);
        delete edit;
        QCOMPARE(hook->Control(), nullptr);
        hook->Loaded(); // the form of the hook's owner, not through the freed control
        QCOMPARE(hook->HookControl(), &form);
        Send(&form, Probe);
        QCOMPARE(log.last(), HookLine(Probe));
    }

    // The hook is a child of the very form it watches, so it is destroyed in the middle of the
    // form's destruction. It still has to report the lost handle before it goes.
    void formOwningItsHookIsFreed()
    {
        QStringList log;
        auto* form = new TRecordingEdit(&log);
        auto* hook = new TRecordingHook(form, &log);
        hook->SetTarget(htForm);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QPointer<TRecordingHook> alive(hook);
        log.clear();
        delete form;
        QVERIFY(alive.isNull());
        QVERIFY(log.contains(QStringLiteral("destroyed")));
    }
};

QTEST_MAIN(TestControlHook)
#include "tst_CTLHOOK.moc"

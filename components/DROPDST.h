#pragma once
#include "components/CTLHOOK.h"

#include <QStringList>
#include <functional>
#include <memory>

class QDropEvent;
class QMimeData;

namespace verandel {

// Takes files dropped onto the hooked widget, or onto any widget inside it, and reports each
// drop as one event with the local file names in their order and the point in the hooked
// widget's coordinates. Drags of anything else are refused there, so no child changes.
class TDropDst : public TControlHook {
    Q_OBJECT
    Q_PROPERTY(bool AcceptDrop READ AcceptDrop WRITE SetAcceptDrop)
    Q_PROPERTY(verandel::TControlHook::THookTarget Target READ Target WRITE SetTarget)

public:
    using TFileDropEvent = std::function<void(QObject* Sender, const QStringList& Files, int X, int Y)>;

    explicit TDropDst(QObject* Owner = nullptr);
    ~TDropDst() override;

    TFileDropEvent OnFileDrop;

    bool AcceptDrop() const { return FAcceptDrop; }
    void SetAcceptDrop(bool Value);

    void Loaded() override;

    // The local file names that a drag carries, in their order, with native separators.
    static QStringList LocalFiles(const QMimeData* Data);

protected:
    void ApplyAcceptDrop();
    void DoFileDrop(const QDropEvent* Drop, QWidget* Receiver);
    void HandleChanged(THandleChange Change) override;
    bool WndProc(QEvent* Message) override;

private:
    friend class TDescendantDrags;
    bool IsInside(const QObject* Obj) const;
    bool Accepts(const QMimeData* Data) const;
    bool TakeDrag(QWidget* Receiver, QEvent* Event);

    bool FAcceptDrop = true;
    // Application-wide filter that catches drags aimed at widgets inside the hooked one:
    // children that accept drops themselves would otherwise take them first.
    std::unique_ptr<QObject> FDescendantDrags;
};

} // namespace verandel

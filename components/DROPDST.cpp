/*
 * Turns files dropped on a hooked widget or its descendants into one OnFileDrop call. The hooked
 * widget's own drags come through WndProc, those of widgets inside it through a filter on the
 * application, and both paths end in TakeDrag, which accepts or refuses and hands a drop to
 * DoFileDrop. The widget's acceptDrops flag is applied again whenever its native window has been
 * re-created and the new id is known.
 */
#include "components/DROPDST.h"
#include "platform/widgets/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QUrl>

namespace verandel {

class TDescendantDrags : public QObject {
public:
    explicit TDescendantDrags(TDropDst* Owner) : FOwner(Owner) { }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        switch (Event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            // IsInside is false for the hooked widget itself, so its drags are left to WndProc and
            // no drop is handled twice.
            if (Watched->isWidgetType() && FOwner->IsInside(Watched))
                return FOwner->TakeDrag(static_cast<QWidget*>(Watched), Event);
            return false;
        default:
            return false;
        }
    }

private:
    TDropDst* FOwner;
};

TDropDst::TDropDst(QObject* Owner) : TControlHook(Owner)
{
    // The filter can only be installed on an existing application object; without one, drags over
    // child widgets go their normal way.
    if (auto* app = QCoreApplication::instance()) {
        FDescendantDrags = std::make_unique<TDescendantDrags>(this);
        app->installEventFilter(FDescendantDrags.get());
    }
}

TDropDst::~TDropDst() = default;

void TDropDst::SetAcceptDrop(bool Value)
{
    if (Value == FAcceptDrop)
        return;
    FAcceptDrop = Value;
    ApplyAcceptDrop();
}

void TDropDst::Loaded()
{
    TControlHook::Loaded();
    ApplyAcceptDrop();
}

void TDropDst::ApplyAcceptDrop()
{
    // Does nothing until the id has been read. HandleChanged comes back here at hcCreated, and
    // Loaded does so after installing the hook.
    if (FHookControl && FHookHandle != 0 && FHookHandle != PendingHandle && FHookControl->internalWinId() != 0)
        FHookControl->setAcceptDrops(FAcceptDrop);
}

void TDropDst::HandleChanged(THandleChange Change)
{
    // The base call must come first: at hcCreated it replaces PendingHandle by the real id, and
    // ApplyAcceptDrop does nothing while the id is pending.
    TControlHook::HandleChanged(Change);
    ApplyAcceptDrop();
}

bool TDropDst::WndProc(QEvent* Message)
{
    switch (Message->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return TakeDrag(FHookControl, Message);
    default:
        return TControlHook::WndProc(Message);
    }
}

QStringList TDropDst::LocalFiles(const QMimeData* Data)
{
    QStringList files;
    if (!Data || !Data->hasUrls())
        return files;
    const QList<QUrl> urls = Data->urls();
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString name = url.toLocalFile();
        if (!name.isEmpty())
            files << QDir::toNativeSeparators(name);
    }
    return files;
}

bool TDropDst::IsInside(const QObject* Obj) const
{
    if (!FHookControl || Obj == FHookControl)
        return false;
    // Another window (a dialog of the form) handles its own drags.
    for (const QObject* p = Obj; p && p != FHookControl; p = p->parent())
        if (p->isWidgetType() && static_cast<const QWidget*>(p)->isWindow())
            return false;
    for (const QObject* p = Obj->parent(); p; p = p->parent())
        if (p == FHookControl)
            return true;
    return false;
}

// Registered (the hooked widget takes drops) and at least one local file.
bool TDropDst::Accepts(const QMimeData* Data) const
{
    return FAcceptDrop && FHookControl && FHookControl->acceptDrops() && !LocalFiles(Data).isEmpty();
}

bool TDropDst::TakeDrag(QWidget* Receiver, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(Event);
        if (Accepts(drag->mimeData())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // A refused drag is taken as well, else the child under the pointer would get it and could
        // accept it.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(Event);
        if (!Accepts(drop->mimeData())) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        // Accepted before the handler runs, so an exception from it is reported without changing
        // the answer to the drag source.
        drop->accept();
        try {
            DoFileDrop(drop, Receiver);
        } catch (const std::exception& e) {
            ReportException(e);
        } catch (...) {
            ReportError(QStringLiteral("unknown error"));
        }
        return true;
    }
    default: // a leave whose enter never reached the child
        return true;
    }
}

void TDropDst::DoFileDrop(const QDropEvent* Drop, QWidget* Receiver)
{
    if (!OnFileDrop)
        return;
    const QStringList files = LocalFiles(Drop->mimeData());
    QPointF pt = Drop->position();
    // A drop on a child has its point in the child's coordinates, so it goes by way of the screen
    // to those of the hooked widget.
    if (Receiver != FHookControl)
        pt = FHookControl->mapFromGlobal(Receiver->mapToGlobal(pt));
    // With a visible menu bar in rows 0 to 21, bottom() is 21 and 22 is taken off, so a drop at y
    // 100 is reported as 78.
    QPoint p = pt.toPoint();
    // The client area of a main window begins below its menu bar.
    if (auto* main = qobject_cast<QMainWindow*>(FHookControl))
        if (QWidget* menu = main->menuWidget(); menu && menu->isVisible())
            p.ry() -= menu->geometry().bottom() + 1;
    // A copy, so the handler may reassign OnFileDrop while it runs.
    const TFileDropEvent handler = OnFileDrop;
    handler(this, files, p.x(), p.y());
}

} // namespace verandel

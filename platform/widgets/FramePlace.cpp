#include "platform/widgets/FramePlace.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace verandel {

QMargins FrameMargins(const QWidget* Window)
{
    const QWindow* handle = Window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

TFrameMemory::TFrameMemory(QWidget* Window) : QObject(Window), FWindow(Window)
{
    Window->installEventFilter(this);
}

QMargins TFrameMemory::Margins() const
{
    const QMargins now = FrameMargins(FWindow);
    return now.isNull() ? FLast : now;
}

bool TFrameMemory::eventFilter(QObject* Watched, QEvent* Event)
{
    // A window manager frames a window after it shows and moves the frame with the window.
    const QEvent::Type type = Event->type();
    if (Watched == FWindow && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)
        && FWindow->isVisible())
        if (const QMargins now = FrameMargins(FWindow); !now.isNull())
            FLast = now;
    return QObject::eventFilter(Watched, Event);
}

QRect NormalFrameRect(const QWidget* Window, const QMargins& Margins)
{
    const QRect client = Window->normalGeometry().isValid() ? Window->normalGeometry() : Window->geometry();
    return client.marginsAdded(Margins);
}

void MoveFrame(QWidget* Window, QPoint TopLeft)
{
    Window->move(TopLeft);
    // A native window not shown yet knows no frame, and Qt would put its client there; asked for
    // its frame's place, the window manager puts the frame there.
    if (QWindow* handle = Window->windowHandle(); handle && !Window->isVisible())
        handle->setFramePosition(TopLeft);
}

} // namespace verandel

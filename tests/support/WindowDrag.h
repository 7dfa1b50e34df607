#pragma once
#include <QMimeData>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

namespace verandel::test {

struct TDragResult {
    bool Entered;
    bool Dropped;
};

// Drags Data over Pos of Target and drops it there, delivered through Target's window as the
// window system does: the window finds the widget under the point.
inline TDragResult DragAndDrop(QWidget* Target, const QMimeData* Data, QPoint Pos)
{
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QWidget* window = Target->window();
    const QPoint at = Target->mapTo(window, Pos);
    QWindow* handle = window->windowHandle();
    const auto over = QWindowSystemInterface::handleDrag(handle, Data, at, actions, Qt::LeftButton, Qt::NoModifier);
    const auto dropped = QWindowSystemInterface::handleDrop(handle, Data, at, actions, Qt::LeftButton, Qt::NoModifier);
    return {over.isAccepted(), dropped.isAccepted()};
}

} // namespace verandel::test

#pragma once
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

namespace verandel {

// A window's place is where its frame is, as the window system places and reports windows.

// The margins of the window's frame; none where they are not known (a window manager tells them
// once it has framed the window, and takes the frame away when the window closes).
QMargins FrameMargins(const QWidget* Window);

// Remembers the margins of a window's frame while it shows, for when it shows no more.
class TFrameMemory : public QObject {
public:
    explicit TFrameMemory(QWidget* Window);
    // The window's margins, else the last it had.
    QMargins Margins() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* FWindow;
    QMargins FLast;
};

// The frame's rectangle of the window's normal (not maximized) state, with its frame's Margins.
QRect NormalFrameRect(const QWidget* Window, const QMargins& Margins);

// Puts the window's frame with its top-left corner at TopLeft, shown or not.
void MoveFrame(QWidget* Window, QPoint TopLeft);

} // namespace verandel

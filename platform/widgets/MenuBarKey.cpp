/*
 * Watches the whole application's key presses through an event filter on qApp and turns a plain
 * F10 into opening or leaving the menus of one menu bar. The filter object is the bar's child, so
 * it goes when the bar does and its destructor takes it off the application. A press it acts on is
 * swallowed; others go on to their widget.
 */
#include "platform/widgets/MenuBarKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace verandel {

namespace {

class TMenuBarKey : public QObject {
public:
    explicit TMenuBarKey(QMenuBar* Bar) : QObject(Bar), FBar(Bar) { qApp->installEventFilter(this); }
    ~TMenuBarKey() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // An application filter also sees the press on its way to the QWindow, which is no widget;
        // that pass is let through.
        if (Event->type() != QEvent::KeyPress || !Watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(Event);
        // The keypad flag is ignored, but Shift+F10, for one, stays with the focused widget.
        if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* widget = static_cast<QWidget*>(Watched);
        auto* menu = qobject_cast<QMenu*>(widget->window());
        if (menu && FBar->activeAction()) {
            // A menu of the bar is open: F10 leaves the menus.
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            return true;
        }
        if (widget->window() != FBar->window() || QApplication::activeModalWidget())
            return false;
        for (QAction* action : FBar->actions()) {
            if (!action->isVisible() || !action->isEnabled() || action->isSeparator())
                continue;
            // This pops the menu up; choosing its first usable item lets Enter and the arrows work
            // at once.
            FBar->setActiveAction(action);
            if (QMenu* opened = action->menu())
                for (QAction* item : opened->actions())
                    if (item->isVisible() && item->isEnabled() && !item->isSeparator()) {
                        opened->setActiveAction(item);
                        break;
                    }
            return true;
        }
        return false;
    }

private:
    QPointer<QMenuBar> FBar;
};

} // namespace

void OpenMenuBarOnF10(QMenuBar* Bar)
{
    new TMenuBarKey(Bar);
}

} // namespace verandel

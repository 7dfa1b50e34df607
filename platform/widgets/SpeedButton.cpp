#include "platform/widgets/SpeedButton.h"

#include "platform/widgets/AccessibleFactory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPen>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace verandel {

namespace {

// What a screen reader reads of a speed button: a radio button, checked when it is down, that a
// press or a toggle chooses.
class TSpeedButtonAccessible : public QAccessibleWidget {
public:
    explicit TSpeedButtonAccessible(QWidget* Widget) : QAccessibleWidget(Widget, QAccessible::RadioButton) { }

    QToolButton* Button() const { return static_cast<QToolButton*>(widget()); }

    QString text(QAccessible::Text T) const override
    {
        if (T != QAccessible::Name || !Button()->accessibleName().isEmpty())
            return QAccessibleWidget::text(T);
        // A mnemonic's marker is no part of the name; a doubled one is a plain "&".
        const QString text = Button()->text();
        QString name;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) != QLatin1Char('&'))
                name += text.at(i);
            else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                name += text.at(++i);
        }
        return name;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = Button()->isChecked();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& Action) override
    {
        if (!Button()->isEnabled())
            return;
        if (Action == pressAction() || Action == toggleAction())
            Button()->click();
        else
            QAccessibleWidget::doAction(Action);
    }
};

} // namespace

TSpeedButton::TSpeedButton(QWidget* Parent) : QToolButton(Parent)
{
    InstallAccessible<TSpeedButton, TSpeedButtonAccessible>();
    setCheckable(true);
}

void TSpeedButton::paintEvent(QPaintEvent* Event)
{
    Q_UNUSED(Event);
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (isChecked()) {
        // Down: the selection's colours, not only a slightly darker face.
        const QColor face = palette().color(QPalette::Active, QPalette::Highlight);
        const QColor text = palette().color(QPalette::Active, QPalette::HighlightedText);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            option.palette.setColor(group, QPalette::Button, face);
            option.palette.setColor(group, QPalette::ButtonText, text);
        }
    }
    // The focus as a dotted frame inside the button, in the colour of its text: the style's own
    // frame, in the colour of a selection, would not show on the button that is down.
    const bool focused = option.state & QStyle::State_HasFocus;
    option.state &= ~QStyle::State_HasFocus;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    if (focused) {
        painter.setPen(QPen(option.palette.color(QPalette::Active, QPalette::ButtonText), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

} // namespace verandel

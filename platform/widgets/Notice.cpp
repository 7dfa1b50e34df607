/*
 * Shows one message in a label and gives a screen reader the whole of it, even where the label
 * holds a shorter text. Say and Clear change FMessage, the label and the tooltip together, and the
 * accessible object takes its name from FMessage.
 */
#include "platform/widgets/Notice.h"

#include "platform/widgets/AccessibleFactory.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace verandel {

namespace {

class TNoticeAccessible : public QAccessibleWidget {
public:
    explicit TNoticeAccessible(QWidget* Widget) : QAccessibleWidget(Widget, QAccessible::Notification) { }

    QString text(QAccessible::Text T) const override
    {
        if (T == QAccessible::Name)
            return static_cast<TNotice*>(widget())->Message();
        return QAccessibleWidget::text(T);
    }
};

} // namespace

TNotice::TNotice(QWidget* Parent) : QLabel(Parent)
{
    InstallAccessible<TNotice, TNoticeAccessible>();
    setTextFormat(Qt::PlainText);
    hide();
}

void TNotice::Say(const QString& Shown, const QString& Full)
{
    // Hidden first: showing again is what announces a message, the same one too.
    hide();
    // Set before the NameChanged event, since whoever handles that event may ask for the name at
    // once.
    FMessage = Full.isEmpty() ? Shown : Full;
    setText(Shown);
    setToolTip(FMessage == Shown ? QString() : FMessage);
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    show();
}

void TNotice::Clear()
{
    // Both are tested because Say with two empty texts leaves FMessage empty and the line showing.
    if (FMessage.isEmpty() && isHidden())
        return;
    FMessage.clear();
    clear();
    setToolTip(QString());
    hide();
}

} // namespace verandel

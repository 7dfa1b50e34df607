/*
 * Makes a button group a single stop of the tab chain and builds on it a group box with one radio
 * button per item. An item's position in the list is its button's id, which ItemIndex, Button and
 * Arrange rely on. Whenever a button toggles, SetTabStop runs again and gives the tab focus to the
 * checked one.
 */
#include "platform/widgets/RadioGroup.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QRadioButton>

namespace verandel {

namespace {

// Right and Left move the choice as Down and Up do: the buttons stand in a column, where Qt's
// own move looks for a button beside.
class TSidewaysKeys : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right)
            return false;
        // The copy passes through this same filter, which lets it by because its key is now Up or
        // Down.
        QKeyEvent vertical(QEvent::KeyPress, key->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down, key->modifiers(),
                           key->text(), key->isAutoRepeat(), ushort(key->count()));
        QCoreApplication::sendEvent(Watched, &vertical);
        return true;
    }
};

void SetTabStop(QButtonGroup& Group, bool ClickFocus = true)
{
    const QList<QAbstractButton*> buttons = Group.buttons();
    if (buttons.isEmpty())
        return;
    auto* sideways = Group.findChild<TSidewaysKeys*>(QString(), Qt::FindDirectChildrenOnly);
    if (!sideways)
        sideways = new TSidewaysKeys(&Group);
    // This runs after every toggle, yet a button holds the filter once: Qt drops an earlier entry
    // when the same filter is installed again.
    for (QAbstractButton* b : buttons)
        b->installEventFilter(sideways);
    QAbstractButton* stop = Group.checkedButton() ? Group.checkedButton() : buttons.constFirst();
    // The arrow keys move the focus to the others all the same.
    const Qt::FocusPolicy click = ClickFocus ? Qt::ClickFocus : Qt::NoFocus;
    for (QAbstractButton* b : buttons)
        b->setFocusPolicy(b == stop ? Qt::FocusPolicy(Qt::TabFocus | click) : click);
}

} // namespace

void KeepOneTabStop(QButtonGroup& Group, bool ClickFocus)
{
    SetTabStop(Group, ClickFocus);
    QObject::connect(&Group, &QButtonGroup::idToggled, &Group, [&Group, ClickFocus] { SetTabStop(Group, ClickFocus); });
}

TRadioGroup::TRadioGroup(QWidget* Parent) : QGroupBox(Parent)
{
    FGroup.setExclusive(true);
    KeepOneTabStop(FGroup);
    // Going from item 0 to item 2 toggles two buttons, but only the one checked is reported, as 2.
    // Clearing the choice reports nothing.
    connect(&FGroup, &QButtonGroup::idToggled, this, [this](int Id, bool Checked) {
        if (Checked)
            emit ItemIndexChanged(Id);
    });
}

void TRadioGroup::SetItems(const QStringList& Items)
{
    // buttons() returns a copy of the list, so taking buttons out of the group does not upset the
    // loop.
    for (QAbstractButton* b : FGroup.buttons()) {
        FGroup.removeButton(b);
        delete b;
    }
    FItems = Items;
    for (int i = 0; i < FItems.size(); ++i) {
        auto* b = new QRadioButton(FItems.at(i), this);
        FGroup.addButton(b, i);
        // A child made after its parent was shown stays hidden until told to show.
        b->show();
    }
    SetTabStop(FGroup);
    Arrange();
}

int TRadioGroup::ItemIndex() const
{
    return FGroup.checkedId();
}

// An index without a button, such as -1, clears the choice.
void TRadioGroup::SetItemIndex(int Index)
{
    if (QAbstractButton* b = FGroup.button(Index)) {
        b->setChecked(true);
    } else if (QAbstractButton* c = FGroup.checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so the rule is lifted for that
        // one step.
        FGroup.setExclusive(false);
        c->setChecked(false);
        FGroup.setExclusive(true);
        SetTabStop(FGroup);
    }
}

QRadioButton* TRadioGroup::Button(int Index) const
{
    return static_cast<QRadioButton*>(FGroup.button(Index));
}

void TRadioGroup::resizeEvent(QResizeEvent* Event)
{
    QGroupBox::resizeEvent(Event);
    Arrange();
}

// Items are spread evenly over the box's height below its caption, as the classic control does.
void TRadioGroup::Arrange()
{
    const QList<QAbstractButton*> buttons = FGroup.buttons();
    if (buttons.isEmpty())
        return;
    // With a font 16 high, a box 102 high and three items, top is 18, avail 80 and step 26, so the
    // rows start at 18, 44 and 70.
    const int top = QFontMetrics(font()).height() + 2;
    const int avail = qMax(1, height() - top - 4);
    const int step = avail / int(buttons.size());
    for (int i = 0; i < buttons.size(); ++i)
        FGroup.button(i)->setGeometry(8, top + i * step, qMax(10, width() - 12), qMax(14, step));
}

} // namespace verandel

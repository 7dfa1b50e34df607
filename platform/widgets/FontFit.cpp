#include "platform/widgets/FontFit.h"
#include "platform/widgets/GroupBoxStyle.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QStyledItemDelegate>

#include <algorithm>

namespace verandel {

namespace {

// Rows of a drop-down list with a few pixels above and below the text.
class TRoomyRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(Option, Index);
        size.setHeight(qMax(size.height(), Option.fontMetrics.height() + 2 * Padding));
        return size;
    }

private:
    static constexpr int Padding = 3;
};

// The smallest size a label's font is taken down to where its text has no room.
constexpr int SmallestPixels = 9;

QList<QWidget*> Siblings(const QWidget* Widget)
{
    QList<QWidget*> siblings;
    for (QWidget* w : Widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != Widget && !w->isWindow() && !w->isHidden())
            siblings << w;
    return siblings;
}

// Where a widget's content may lie in its parent: below a group box's title.
QRect Room(const QWidget* Parent)
{
    return qobject_cast<const QGroupBox*>(Parent) ? Parent->contentsRect() : Parent->rect();
}

// From a label's last pixel to where its neighbour may begin: a pixel of air for each label.
int Air(const QWidget* Neighbour)
{
    return qobject_cast<const QLabel*>(Neighbour) ? 3 : 2;
}

bool SideBySide(const QRect& A, const QRect& B)
{
    return A.top() <= B.bottom() && B.top() <= A.bottom();
}

bool OneAboveTheOther(const QRect& A, const QRect& B)
{
    return A.left() <= B.right() && B.left() <= A.right();
}

// A label keeps a pixel of air to the control below it: it rises where there is room above,
// and a label below it gives way downwards.
void KeepRowsApart(const QList<QLabel*>& Labels)
{
    for (QLabel* label : Labels) {
        for (QWidget* below : Siblings(label)) {
            const QRect l = label->geometry(), b = below->geometry();
            const int air = Air(below);
            if (b.top() <= l.top() || !OneAboveTheOther(l, b) || l.bottom() + air <= b.top())
                continue;
            int top = Room(label->parentWidget()).top();
            for (QWidget* above : Siblings(label))
                if (above != below && above->geometry().bottom() < l.top() && OneAboveTheOther(l, above->geometry()))
                    top = qMax(top, above->geometry().bottom() + Air(above));
            const int need = l.bottom() + air - b.top();
            const int rise = qBound(0, l.top() - top, need);
            label->move(l.left(), l.top() - rise);
            if (need > rise && qobject_cast<QLabel*>(below))
                below->move(b.left(), b.top() + need - rise);
        }
    }
}

// A label that reaches the control beside it moves that control's column to the right: every
// widget of the form that begins where it does begins further right, its right edge kept.
void MoveColumns(QWidget* Form, const QList<QLabel*>& Labels)
{
    QMap<int, int> shifts; // by the column's left edge in the form
    for (QLabel* label : Labels)
        for (QWidget* beside : Siblings(label)) {
            const QRect l = label->geometry(), b = beside->geometry();
            if (b.left() > l.left() && SideBySide(l, b) && l.right() + Air(beside) > b.left()) {
                const int column = beside->mapTo(Form, QPoint()).x();
                shifts[column] = qMax(shifts.value(column), l.right() + Air(beside) - b.left());
            }
        }
    if (shifts.isEmpty())
        return;
    for (QWidget* w : Form->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->parentWidget())
            continue;
        const int left = w->mapTo(Form, QPoint()).x();
        // A widget moves with its parent when that begins there too.
        if (!shifts.contains(left) || w->parentWidget()->mapTo(Form, QPoint()).x() == left)
            continue;
        const int shift = shifts.value(left);
        w->setGeometry(w->geometry().adjusted(shift, 0, 0, 0));
    }
}

// A label wider than its parent's room takes a smaller size of its font until it fits, once the
// parent has its size.
class TKeepWithin : public QObject {
public:
    TKeepWithin(QWidget* Parent, QList<QLabel*> Labels) : QObject(Parent), FParent(Parent), FLabels(std::move(Labels))
    {
        Parent->installEventFilter(this);
        Fit();
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == FParent && (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
            Fit();
        return false;
    }

private:
    void Fit()
    {
        // Its size is known once it holds its other children: a tab's page is laid out only
        // when it shows.
        const QRect room = Room(FParent);
        for (const QWidget* child : FParent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<const QLabel*>(child) && !child->isHidden() && child->geometry().right() > room.right())
                return;
        for (QLabel* label : FLabels) {
            const auto overlong = [&] { return label->x() + label->sizeHint().width() > room.right() + 1; };
            if (!overlong())
                continue;
            QFont font = label->font();
            while (overlong() && font.pixelSize() > SmallestPixels) {
                font.setPixelSize(font.pixelSize() - 1);
                label->setFont(font);
            }
            label->resize(qMin(label->width(), room.right() + 1 - label->x()), label->height());
        }
    }

    QWidget* FParent;
    QList<QLabel*> FLabels;
};

void ShrinkOverlong(const QList<QLabel*>& Labels)
{
    QMap<QWidget*, QList<QLabel*>> byParent;
    for (QLabel* label : Labels)
        byParent[label->parentWidget()] << label;
    for (auto it = byParent.cbegin(); it != byParent.cend(); ++it)
        new TKeepWithin(it.key(), it.value());
}

// A group box's children that begin above its contents (a taller title) move down, as far as
// the room below them allows.
void ClearTitles(QWidget* Form)
{
    for (QGroupBox* box : Form->findChildren<QGroupBox*>()) {
        const QRect room = box->contentsRect();
        int above = 0, below = room.height();
        const QList<QWidget*> children = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (const QWidget* child : children) {
            above = qMax(above, room.top() - child->y());
            below = qMin(below, room.bottom() - child->geometry().bottom());
        }
        const int down = qMin(above, below);
        if (down > 0)
            for (QWidget* child : children)
                child->move(child->x(), child->y() + down);
    }
}

// How much room a button's text and icon lack within what its style gives them.
QSize Shortfall(const QAbstractButton* Button)
{
    if (qobject_cast<const QToolButton*>(Button))
        return (Button->sizeHint() - Button->size()).expandedTo(QSize(0, 0));
    QStyleOptionButton option;
    option.initFrom(Button);
    option.text = Button->text();
    option.icon = Button->icon();
    option.iconSize = Button->iconSize();
    const QStyle::SubElement element = qobject_cast<const QPushButton*>(Button) ? QStyle::SE_PushButtonContents
        : qobject_cast<const QCheckBox*>(Button)                                ? QStyle::SE_CheckBoxContents
                                                                                : QStyle::SE_RadioButtonContents;
    const QRect room = Button->style()->subElementRect(element, &option, Button);
    const QFontMetrics metrics = Button->fontMetrics();
    QSize needed(metrics.horizontalAdvance(Button->text()), metrics.height());
    if (!Button->icon().isNull())
        needed =
            QSize(needed.width() + Button->iconSize().width() + 4, qMax(needed.height(), Button->iconSize().height()));
    return (needed - room.size()).expandedTo(QSize(0, 0));
}

// A button whose text has no room grows about its centre within its parent, and so do the
// buttons of its column (as wide as it, above or below it).
void GrowButtons(QWidget* Form)
{
    for (QAbstractButton* button : Form->findChildren<QAbstractButton*>()) {
        if (button->isWindow() || button->text().isEmpty())
            continue;
        const QSize need = Shortfall(button);
        if (need.isNull())
            continue;
        const QRect room = Room(button->parentWidget());
        const QRect old = button->geometry();
        QList<QWidget*> column = Siblings(button);
        column << button;
        for (QWidget* w : column) {
            if (w != button && (w->geometry().left() != old.left() || w->width() != old.width()))
                continue;
            QRect r = w->geometry().adjusted(-need.width() / 2, -need.height() / 2, need.width() - need.width() / 2,
                                             need.height() - need.height() / 2);
            r.moveLeft(qBound(room.left(), r.left(), qMax(room.left(), room.right() + 1 - r.width())));
            w->setGeometry(r);
        }
    }
}

} // namespace

void FitToFont(QWidget* Form)
{
    for (QGroupBox* box : Form->findChildren<QGroupBox*>())
        box->setStyle(TGroupBoxStyle::Instance());

    QList<QLabel*> grown;
    for (QLabel* label : Form->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        const QSize needed = label->sizeHint();
        if (needed.width() <= label->width() && needed.height() <= label->height())
            continue;
        label->resize(label->size().expandedTo(needed));
        grown << label;
    }
    // Where the design's font is, the form stays as designed.
    if (!grown.isEmpty()) {
        std::sort(grown.begin(), grown.end(), [](QLabel* A, QLabel* B) { return A->y() < B->y(); });
        ShrinkOverlong(grown);
        KeepRowsApart(grown);
        MoveColumns(Form, grown);
    }
    GrowButtons(Form);
    ClearTitles(Form);
    for (QComboBox* box : Form->findChildren<QComboBox*>())
        box->setItemDelegate(new TRoomyRows(box));
}

} // namespace verandel

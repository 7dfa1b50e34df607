#include "app/VoiceDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtMath>

#include "app/rules/MovieChecks.h"

namespace verandel {

namespace {

QStyle* StyleOf(const QStyleOptionViewItem& Option)
{
    return Option.widget ? Option.widget->style() : QApplication::style();
}

// The cell without its text: what the view draws under a widget of the cell.
QStyleOptionViewItem EmptyCell(const QStyleOptionViewItem& Option)
{
    QStyleOptionViewItem cell = Option;
    cell.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration
                       | QStyleOptionViewItem::HasCheckIndicator);
    cell.text.clear();
    cell.icon = QIcon();
    return cell;
}

// Where the view places a widget of the cell: all of its text part (QStyledItemDelegate's place
// of an editor in a table).
QRect BoxRect(const QStyleOptionViewItem& Option)
{
    QStyleOptionViewItem cell = EmptyCell(Option);
    cell.showDecorationSelected = true;
    return StyleOf(Option)->subElementRect(QStyle::SE_ItemViewItemText, &cell, Option.widget);
}

// What a combo box of the cell paints itself with when it has no focus (QComboBox::initStyleOption).
QStyleOptionComboBox BoxOption(const QStyleOptionViewItem& Option, const QString& Text)
{
    QStyleOptionComboBox box;
    const QWidget* view = Option.widget;
    box.rect = BoxRect(Option);
    box.direction = Option.direction;
    box.palette = view ? view->palette() : Option.palette;
    box.fontMetrics = Option.fontMetrics;
    box.state = QStyle::State_None;
    if (Option.state & QStyle::State_Enabled)
        box.state |= QStyle::State_Enabled;
    if (Option.state & QStyle::State_MouseOver)
        box.state |= QStyle::State_MouseOver;
    if (view && view->window()->isActiveWindow())
        box.state |= QStyle::State_Active;
    if (view && view->window()->testAttribute(Qt::WA_KeyboardFocusChange))
        box.state |= QStyle::State_KeyboardFocusChange;
    box.editable = false;
    box.frame = true;
    box.subControls = QStyle::SC_All;
    box.activeSubControls = QStyle::SC_None;
    box.currentText = Text;
    const int icon = StyleOf(Option)->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    box.iconSize = QSize(icon, icon);
    return box;
}

} // namespace

void TVoiceDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    QStyleOptionViewItem cell = Option;
    initStyleOption(&cell, Index);
    const QStyleOptionComboBox box = BoxOption(cell, Index.data(Qt::DisplayRole).toString());
    QStyle* style = StyleOf(Option);
    Painter->save();
    // Under the box, the cell as the view draws it under a widget: empty, and only where the box is.
    const QStyleOptionViewItem empty = EmptyCell(cell);
    Painter->setClipRect(box.rect, Qt::IntersectClip);
    style->drawControl(QStyle::CE_ItemViewItem, &empty, Painter, Option.widget);
    Painter->setPen(box.palette.color(QPalette::Text));
    Painter->setFont(cell.font);
    style->drawComplexControl(QStyle::CC_ComboBox, &box, Painter, Option.widget);
    style->drawControl(QStyle::CE_ComboBoxLabel, &box, Painter, Option.widget);
    Painter->restore();
}

QSize TVoiceDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    Q_UNUSED(Index);
    // As a combo box with these choices asks (QComboBox::sizeHint): its widest text, its line.
    const QFontMetrics& metrics = Option.fontMetrics;
    QSize text(-1, qMax(qCeil(QFontMetricsF(metrics).height()), 14) + 2);
    for (const QString& label : VoiceLabels())
        text.setWidth(qMax(text.width(), metrics.boundingRect(label).width()));
    const QStyleOptionComboBox box = BoxOption(Option, QString());
    return StyleOf(Option)->sizeFromContents(QStyle::CT_ComboBox, &box, text, Option.widget);
}

QWidget* TVoiceDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                                      const QModelIndex& Index) const
{
    Q_UNUSED(Option);
    Q_UNUSED(Index);
    auto* box = new QComboBox(Parent);
    box->addItems(VoiceLabels());
    // A choice, with the mouse or a key, is in the model at once: the box may stay open.
    auto* self = const_cast<TVoiceDelegate*>(this);
    connect(box, &QComboBox::activated, self, [self, box] { emit self->commitData(box); });
    FMade = box;
    return box;
}

void TVoiceDelegate::setEditorData(QWidget* Editor, const QModelIndex& Index) const
{
    static_cast<QComboBox*>(Editor)->setCurrentIndex(Index.data(Qt::EditRole).toInt());
}

void TVoiceDelegate::setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const
{
    Model->setData(Index, static_cast<QComboBox*>(Editor)->currentIndex(), Qt::EditRole);
}

void TVoiceDelegate::updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option,
                                          const QModelIndex& Index) const
{
    QStyleOptionViewItem cell = Option;
    initStyleOption(&cell, Index);
    Editor->setGeometry(BoxRect(cell));
}

bool TVoiceDelegate::editorEvent(QEvent* Event, QAbstractItemModel* Model, const QStyleOptionViewItem& Option,
                                 const QModelIndex& Index)
{
    auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(Option.widget));
    if (Event->type() != QEvent::MouseButtonPress || !view || !(Index.flags() & Qt::ItemIsEditable)
        || view->editTriggers() == QAbstractItemView::NoEditTriggers)
        return QStyledItemDelegate::editorEvent(Event, Model, Option, Index);
    auto* press = static_cast<QMouseEvent*>(Event);
    QStyleOptionViewItem cell = Option;
    initStyleOption(&cell, Index);
    if (press->button() != Qt::LeftButton || !BoxRect(cell).contains(press->position().toPoint()))
        return QStyledItemDelegate::editorEvent(Event, Model, Option, Index);
    // The press goes to a real box in its place, which opens its choices; the row's selection
    // stays as it was.
    FMade.clear();
    view->edit(Index);
    if (!FMade)
        return false;
    const QPointF global = press->globalPosition();
    QMouseEvent opening(QEvent::MouseButtonPress, FMade->mapFromGlobal(global), global, press->button(),
                        press->buttons(), press->modifiers(), press->pointingDevice());
    QCoreApplication::sendEvent(FMade, &opening);
    return true;
}

} // namespace verandel

#include "platform/widgets/GroupBoxStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

namespace verandel {

namespace {

const QStyleOptionGroupBox* TitledBox(QStyle::ComplexControl control, const QStyleOptionComplex* option)
{
    if (control != QStyle::CC_GroupBox)
        return nullptr;
    auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!box || box->text.isEmpty() || (box->subControls & QStyle::SC_GroupBoxCheckBox))
        return nullptr;
    return box;
}

constexpr int kTitleLeft = 8;
constexpr int kTitlePadding = 2;

} // namespace

QRect TGroupBoxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                     const QWidget* widget) const
{
    const QStyleOptionGroupBox* box = TitledBox(control, option);
    if (!box)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = box->rect;
    const int line = box->fontMetrics.height();
    const int edge = qMax(1, box->lineWidth);
    switch (sub) {
    case SC_GroupBoxFrame:
        return r.adjusted(0, line / 2, 0, 0);
    case SC_GroupBoxLabel:
        return QRect(r.left() + kTitleLeft, r.top(),
                     box->fontMetrics.size(Qt::TextShowMnemonic, box->text).width() + 2 * kTitlePadding, line);
    case SC_GroupBoxContents:
        return r.adjusted(edge, line, -edge, -edge);
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void TGroupBoxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const
{
    const QStyleOptionGroupBox* box = TitledBox(control, option);
    if (!box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
    const QRectF frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
    painter->save();
    // The base style's frame would keep its own room above for the title: a plain line instead,
    // which stops on both sides of the title.
    painter->setClipRegion(QRegion(box->rect).subtracted(QRegion(label)));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(box->palette.color(QPalette::Window).darker(140));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
    proxy()->drawItemText(painter, label, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
                          box->state & State_Enabled, box->text, QPalette::WindowText);
}

QStyle* TGroupBoxStyle::Instance()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new TGroupBoxStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace verandel

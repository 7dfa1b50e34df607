/*
 * Lays out and paints group boxes whose title interrupts the top line of the frame. Both overrides
 * first ask TitledBox whether the box qualifies and pass everything else to the base style.
 * Painting takes its rectangles from subControlRect, so the drawn frame and title match the layout
 * that the box's children get.
 */
#include "platform/widgets/GroupBoxStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

namespace verandel {

namespace {

// Returns null for other controls, for an empty title and for a box with a check box; callers take
// null as the sign to defer to the base style.
const QStyleOptionGroupBox* TitledBox(QStyle::ComplexControl Control, const QStyleOptionComplex* Option)
{
    if (Control != QStyle::CC_GroupBox)
        return nullptr;
    auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(Option);
    if (!box || box->text.isEmpty() || (box->subControls & QStyle::SC_GroupBoxCheckBox))
        return nullptr;
    return box;
}

constexpr int TitleLeft = 8;
constexpr int TitlePadding = 2;

} // namespace

// For a box of 200x100 at the origin with a 16 pixel line and a 1 pixel edge, the title fills rows
// 0 to 15, the frame starts at row 8, halfway down the title, and the contents start at (1, 16),
// 198x83 in size.
QRect TGroupBoxStyle::subControlRect(ComplexControl Control, const QStyleOptionComplex* Option, SubControl Sub,
                                     const QWidget* Widget) const
{
    const QStyleOptionGroupBox* box = TitledBox(Control, Option);
    if (!box)
        return QProxyStyle::subControlRect(Control, Option, Sub, Widget);
    const QRect r = box->rect;
    const int line = box->fontMetrics.height();
    // At least one pixel, because the frame line is drawn even when the option's line width is 0.
    const int edge = qMax(1, box->lineWidth);
    switch (Sub) {
    case SC_GroupBoxFrame:
        return r.adjusted(0, line / 2, 0, 0);
    case SC_GroupBoxLabel:
        return QRect(r.left() + TitleLeft, r.top(),
                     box->fontMetrics.size(Qt::TextShowMnemonic, box->text).width() + 2 * TitlePadding, line);
    case SC_GroupBoxContents:
        return r.adjusted(edge, line, -edge, -edge);
    default:
        return QProxyStyle::subControlRect(Control, Option, Sub, Widget);
    }
}

void TGroupBoxStyle::drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Option, QPainter* Painter,
                                        const QWidget* Widget) const
{
    const QStyleOptionGroupBox* box = TitledBox(Control, Option);
    if (!box) {
        QProxyStyle::drawComplexControl(Control, Option, Painter, Widget);
        return;
    }
    const QRect label = subControlRect(Control, Option, SC_GroupBoxLabel, Widget);
    const QRectF frame = subControlRect(Control, Option, SC_GroupBoxFrame, Widget);
    Painter->save();
    // The base style's frame would keep its own room above for the title: a plain line instead,
    // which stops on both sides of the title.
    Painter->setClipRegion(QRegion(box->rect).subtracted(QRegion(label)));
    Painter->setRenderHint(QPainter::Antialiasing, true);
    Painter->setPen(box->palette.color(QPalette::Window).darker(140));
    Painter->setBrush(Qt::NoBrush);
    // The half-pixel inset centres the one-pixel pen on whole pixels, which keeps the antialiased
    // straight edges sharp.
    Painter->drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    // Must come before the title is drawn, since the clip excludes the title's rectangle.
    Painter->restore();
    proxy()->drawItemText(Painter, label, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
                          box->state & State_Enabled, box->text, QPalette::WindowText);
}

// The application object owns the style, as setting a style on a widget does not transfer
// ownership. The QPointer turns null when the style is destroyed, so a later call creates a new
// one instead of returning a dangling pointer.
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

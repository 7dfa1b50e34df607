#pragma once
#include <QProxyStyle>

namespace verandel {

// The application's style with a group box's title set into the top edge of its frame, the
// way the forms were laid out: the frame begins half a line down, the room for the children
// below the title. Check-box titles keep the base style's look.
class TGroupBoxStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl Control, const QStyleOptionComplex* Option, SubControl Sub,
                         const QWidget* Widget) const override;
    void drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Option, QPainter* Painter,
                            const QWidget* Widget) const override;

    // One instance, shared by the application's group boxes.
    static QStyle* Instance();
};

} // namespace verandel

#pragma once
#include <QProxyStyle>

namespace verandel {

// The application's style with a group box's title set into the top edge of its frame, the
// way the forms were laid out: the frame begins half a line down, the room for the children
// below the title. Check-box titles keep the base style's look.
class TGroupBoxStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;

    // One instance, shared by the application's group boxes.
    static QStyle* Instance();
};

} // namespace verandel

#pragma once
#include <QToolButton>

namespace verandel {

// A speed button of a group (TSpeedButton): a checkable tool button that one of its group holds
// down. A screen reader finds it as a radio button, with its text as its name and whether it is
// down as its checked state; the button that is down is drawn in the colours of a selection, so
// that the choice shows at a glance. Its group (an exclusive QButtonGroup, made one tab stop by
// KeepOneTabStop) gives it Qt's arrow keys.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;
};

} // namespace verandel

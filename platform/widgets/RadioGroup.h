#pragma once
#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QRadioButton;

namespace verandel {

// The buttons of an exclusive group are one stop of the tab chain, as a radio group is: Tab lands
// on the chosen button (the first when none is chosen), and the arrow keys move the choice among
// them (Qt's own handling of a group's buttons, Right and Left as Down and Up for buttons in a
// column). Kept so as the choice changes, by the user or the
// program. Without ClickFocus a click chooses and leaves the focus where it was, as a speed
// button's does.
void KeepOneTabStop(QButtonGroup& Group, bool ClickFocus = true);

// A group box of exclusive radio buttons, one per item, with the index of the chosen one.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex NOTIFY ItemIndexChanged)
public:
    explicit TRadioGroup(QWidget* Parent = nullptr);
    QStringList Items() const { return FItems; }
    void SetItems(const QStringList& Items);
    int ItemIndex() const;
    void SetItemIndex(int Index);
    QRadioButton* Button(int Index) const;

signals:
    void ItemIndexChanged(int Index);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Arrange();
    QStringList FItems;
    QButtonGroup FGroup;
};

} // namespace verandel

#pragma once
#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QRadioButton;

namespace verandel {

// A group box of exclusive radio buttons, one per item, with the index of the chosen one.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex NOTIFY ItemIndexChanged)
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    QStringList Items() const { return FItems; }
    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;

signals:
    void ItemIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();
    QStringList FItems;
    QButtonGroup FGroup;
};

} // namespace verandel

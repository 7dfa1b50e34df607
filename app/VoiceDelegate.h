#pragma once
#include <QPointer>
#include <QStyledItemDelegate>

class QComboBox;

namespace verandel {

// The 音声 cells of the list of several movies. Each shows a combo box, drawn as a QComboBox draws
// itself in the cell where the view would place one, so that the list holds no widget per row.
// A press on it opens a real one there with its choices showing, as a press on a combo box does;
// F2 or a key opens one as well. Each choice goes to the model at once (Qt::EditRole: the place
// among VoiceLabels()).
class TVoiceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
    void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;
    void updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option,
                              const QModelIndex& Index) const override;

protected:
    bool editorEvent(QEvent* Event, QAbstractItemModel* Model, const QStyleOptionViewItem& Option,
                     const QModelIndex& Index) override;

private:
    mutable QPointer<QComboBox> FMade; // the editor made last
};

} // namespace verandel

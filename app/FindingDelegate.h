#pragma once
#include <QStyledItemDelegate>

namespace verandel {

// Draws サイトの確認's rows: a page's path cut in its middle, so that its file name stays in
// sight, and the value a repair would write in bold while it is not written.
class TFindingDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override;
};

} // namespace verandel

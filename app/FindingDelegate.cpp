/*
 * Adjusts a cell's style by its column and the finding behind its row, after the base class has
 * filled the option in.
 */
#include "app/FindingDelegate.h"

#include "app/CheckModel.h"

namespace verandel {

void TFindingDelegate::initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const
{
    QStyledItemDelegate::initStyleOption(Option, Index);
    // Rows index the model's own list, so another model's cells keep the plain style.
    const auto* model = qobject_cast<const TCheckModel*>(Index.model());
    if (!model)
        return;
    if (Index.column() == TCheckModel::cPage)
        Option->textElideMode = Qt::ElideMiddle;
    const TFinding& f = model->Findings().at(Index.row());
    if (Index.column() == TCheckModel::cShouldBe && f.Repairable() && f.Repair == TFinding::rpNone)
        Option->font.setBold(true);
}

} // namespace verandel

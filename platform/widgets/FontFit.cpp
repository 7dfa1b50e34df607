#include "platform/widgets/FontFit.h"
#include "platform/widgets/GroupBoxStyle.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyledItemDelegate>

namespace verandel {

namespace {

// Rows of a drop-down list with a few pixels above and below the text.
class TRoomyRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), option.fontMetrics.height() + 2 * kPadding));
        return size;
    }

private:
    static constexpr int kPadding = 3;
};

} // namespace

void FitToFont(QWidget* Form)
{
    for (QGroupBox* box : Form->findChildren<QGroupBox*>())
        box->setStyle(TGroupBoxStyle::Instance());
    for (QLabel* label : Form->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        const QSize needed = label->sizeHint();
        label->resize(label->size().expandedTo(needed));
    }
    for (QComboBox* box : Form->findChildren<QComboBox*>())
        box->setItemDelegate(new TRoomyRows(box));
}

} // namespace verandel

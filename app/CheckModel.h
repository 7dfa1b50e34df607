#pragma once
#include <QAbstractTableModel>
#include <QList>

#include "app/check/CheckFinding.h"

namespace verandel {

// The rows of サイトの確認, one finding each: its page and line, what it is, what the page says
// and what it should say, and what a repair did with it.
class TCheckModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { cPage, cLine, cFinding, cFound, cShouldBe, cResult, cCount };

    explicit TCheckModel(QObject* Parent = nullptr);

    void SetFindings(QList<TFinding> Findings);
    // The rows whose findings a repair concerned, as the check now holds them.
    void Update(const QList<qsizetype>& Rows, const QList<TFinding>& Findings);
    const QList<TFinding>& Findings() const { return FFindings; }
    // "page:line" as an editor opens it (the page alone where the finding has no line).
    QString PlaceText(int Row) const;
    // The pages whose findings a repair would change, each once.
    QStringList PagesToRepair() const;

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    QList<TFinding> FFindings;
};

} // namespace verandel

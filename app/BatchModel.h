#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include "app/rules/Batch.h"

namespace verandel {

// The rows of the list of several movies, one movie each, as the list's table shows and edits
// them: the copy name, title and standby text as text, 音声 as its place among VoiceLabels()
// (Qt::EditRole; TVoiceDelegate edits it), 映像なし as a check box. 結果 is what the list's last
// run said of the row.
class TBatchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { cFile, cCopyName, cTitle, cStandby, cVoice, cNoPicture, cSize, cSummary, cResult, cCount };

    explicit TBatchModel(QList<TBatchRow> Rows, QObject* Parent = nullptr);

    const QList<TBatchRow>& Rows() const { return FRows; }
    // 結果 of every row, by row, in one change of the column; rows past the end of Results are
    // cleared.
    void SetResults(const QStringList& Results);
    // The movie of the row whose reading has Ticket is what Info says: 映像なし and 音声 are
    // preset from it.
    void SetInspection(int Row, quint64 Ticket);
    void SetMovie(quint64 Ticket, const TMovieInfo& Info);
    // A row's reading still under way; 0 when there is none.
    quint64 Pending() const;
    // The row's path, then its size and what it holds (or why its size is unknown): the columns
    // サイズ and 内容 in a text, as the tooltip of its file and the line under the list give them.
    QString Details(int Row) const;

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    bool removeRows(int Row, int Count, const QModelIndex& Parent = QModelIndex()) override;
    // DestinationChild is the row before which they go, counted before the move.
    bool moveRows(const QModelIndex& SourceParent, int SourceRow, int Count, const QModelIndex& DestinationParent,
                  int DestinationChild) override;

private:
    QList<TBatchRow> FRows;
    QStringList FResults; // by row
};

} // namespace verandel

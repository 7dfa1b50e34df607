/*
 * Holds the movies of a batch in two lists kept in step by row, the rows themselves and the texts
 * of the last run's results, and answers a table view from them. A movie's reading is tied to its
 * row by a ticket: SetInspection notes it, SetMovie finds the row by it and takes it off, and
 * Pending tells whether one is left. Edits come in through setData, which asks flags() what a cell
 * allows and reports a change with dataChanged. Rows are removed and moved in both lists between
 * the begin and end calls Qt asks for.
 */
#include "app/BatchModel.h"
#include "app/rules/CopyMessages.h"
#include "platform/system/ShownName.h"

namespace verandel {

namespace {

// In the order of TColumn, as headerData takes a caption by its section: a new column needs its
// caption at the same place here.
const QString Captions[TBatchModel::cCount] = {QStringLiteral("ファイル"),
                                               QStringLiteral("コピー後ファイル名"),
                                               QStringLiteral("保存されるファイル名"),
                                               QStringLiteral("リンクのメッセージ"),
                                               QStringLiteral("音声"),
                                               QStringLiteral("映像なし"),
                                               QStringLiteral("サイズ"),
                                               QStringLiteral("内容"),
                                               QStringLiteral("結果")};

// The texts a user edits in place (const for a const row).
template <class TRow>
auto EditedText(TRow& Row, int Column) -> decltype(&Row.Title)
{
    // The pointer goes into the row itself, so a write through it changes the row. For a column
    // that holds no such text it is null, which setData tests before it looks at the other
    // columns.
    switch (Column) {
    case TBatchModel::cCopyName:
        return &Row.CopyName;
    case TBatchModel::cTitle:
        return &Row.Title;
    case TBatchModel::cStandby:
        return &Row.Standby;
    default:
        return nullptr;
    }
}

} // namespace

// FRows is declared before FResults and so is filled first: the size is read from FRows, as Rows
// has been moved from by then. Each row starts with an empty result.
TBatchModel::TBatchModel(QList<TBatchRow> Rows, QObject* Parent)
    : QAbstractTableModel(Parent), FRows(std::move(Rows)), FResults(FRows.size())
{
}

void TBatchModel::SetInspection(int Row, quint64 Ticket)
{
    FRows[Row].Inspection = Ticket;
    emit dataChanged(index(Row, cSummary), index(Row, cSummary));
}

// Looks the row up by its ticket and not by a number, as rows may have been moved or removed since
// the reading was asked for; an answer whose row is gone changes nothing. Ticket must not be 0,
// which marks a row with no reading under way.
void TBatchModel::SetMovie(quint64 Ticket, const TMovieInfo& Info)
{
    for (qsizetype r = 0; r < FRows.size(); ++r) {
        TBatchRow& row = FRows[r];
        if (row.Inspection != Ticket)
            continue;
        // Cleared before the signal, since data() and Details(), called by those who hear it, show
        // the reading text while a ticket stands.
        row.Inspection = 0;
        row.Movie = Info;
        row.Choices = PresetChoices(Info, row.Choices);
        // One range from cVoice to cSummary takes in 映像なし and サイズ between them.
        emit dataChanged(index(int(r), cVoice), index(int(r), cSummary));
        return;
    }
}

// Gives the first in row order. TBatchForm::MakeAll waits on it and asks again until 0 comes back,
// so its loop rests on SetMovie clearing the ticket.
quint64 TBatchModel::Pending() const
{
    for (const TBatchRow& row : FRows)
        if (row.Inspection)
            return row.Inspection;
    return 0;
}

int TBatchModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : int(FRows.size());
}

int TBatchModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : cCount;
}

QVariant TBatchModel::data(const QModelIndex& Index, int Role) const
{
    // checkIndex lets an invalid index pass unless IndexIsValid is given; after this test the row
    // and column are in range.
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const TBatchRow& row = FRows[Index.row()];
    const bool text = Role == Qt::DisplayRole || Role == Qt::EditRole;
    // A text cut to its column shows whole in its tooltip.
    const bool whole = text || Role == Qt::ToolTipRole;
    switch (Index.column()) {
    case cFile:
        // The path, its size and what it holds: what the list shows of the row below it.
        if (Role == Qt::ToolTipRole || Role == Qt::AccessibleDescriptionRole)
            return Details(Index.row());
        return text ? QVariant(ShownName(NamePart(row.File))) : QVariant();
    case cCopyName:
    case cTitle:
    case cStandby:
        return whole ? QVariant(*EditedText(row, Index.column())) : QVariant();
    case cVoice:
        if (Role == Qt::EditRole)
            return int(row.Choices.Voice);
        // A screen reader names the cell with what it is and what it holds.
        if (Role == Qt::AccessibleTextRole)
            return QStringLiteral("音声: ") + VoiceLabel(row.Choices.Voice);
        return Role == Qt::DisplayRole ? QVariant(VoiceLabel(row.Choices.Voice)) : QVariant();
    case cNoPicture:
        if (Role == Qt::AccessibleTextRole)
            return row.Choices.NoPicture ? QStringLiteral("映像なし: はい") : QStringLiteral("映像なし: いいえ");
        // No text for the display role, so that the cell shows its box alone.
        return Role == Qt::CheckStateRole ? QVariant(row.Choices.NoPicture ? Qt::Checked : Qt::Unchecked) : QVariant();
    case cSize:
        if (Role == Qt::ToolTipRole && !row.Size.Known)
            return SizeFailureText(row.File, row.Size);
        if (!text)
            return QVariant();
        return row.Size.Known ? ByteCount(row.Size.Size) : QString::fromUtf16(SizeUnknownText);
    case cSummary:
        if (!text)
            return QVariant();
        return row.Inspection ? QString::fromUtf16(ReadingMovieText) : MovieSummary(row.Movie);
    case cResult:
        return whole ? QVariant(FResults[Index.row()]) : QVariant();
    }
    return QVariant();
}

QString TBatchModel::Details(int Row) const
{
    const TBatchRow& row = FRows[Row];
    // An unknown size comes first and its reason stands for the rest, even while the movie is
    // still being read.
    QString what;
    if (!row.Size.Known)
        what = OneLine(SizeFailureText(row.File, row.Size));
    else if (row.Inspection)
        what = ByteCount(row.Size.Size) + QStringLiteral(" · ") + QString::fromUtf16(ReadingMovieText);
    else if (row.Movie.State == msOk)
        what = MovieSummary(row.Movie); // which ends with the size
    else
        what = ByteCount(row.Size.Size) + QStringLiteral(" · ") + MovieSummary(row.Movie);
    return ShownName(row.File) + QLatin1Char('\n') + what;
}

bool TBatchModel::setData(const QModelIndex& Index, const QVariant& Value, int Role)
{
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || !(flags(Index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    TBatchRow& row = FRows[Index.row()];
    const int column = Index.column();
    // An edit that leaves the value as it was counts as done but sends no signal, here and in the
    // branches below: the form measures its columns again after dataChanged.
    if (QString* text = EditedText(row, column); text && Role == Qt::EditRole) {
        if (*text == Value.toString())
            return true;
        *text = Value.toString();
    } else if (column == cVoice && Role == Qt::EditRole) {
        const TVoice voice = VoiceAt(Value.toInt());
        if (voice == row.Choices.Voice)
            return true;
        row.Choices.Voice = voice;
    } else if (column == cNoPicture && Role == Qt::CheckStateRole) {
        // Qt::Checked is 2, so both 0 and the partial state's 1 count as not checked.
        const bool noPicture = Value.toInt() == Qt::Checked;
        if (noPicture == row.Choices.NoPicture)
            return true;
        row.Choices.NoPicture = noPicture;
    } else {
        return false;
    }
    emit dataChanged(Index, Index);
    return true;
}

Qt::ItemFlags TBatchModel::flags(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (Index.column()) {
    case cCopyName:
    case cTitle:
    case cStandby:
    case cVoice:
        return flags | Qt::ItemIsEditable;
    case cNoPicture:
        // Checkable but not editable: a click turns the box over and no editor opens. setData goes
        // by these flags too, so a column that has neither refuses edits.
        return flags | Qt::ItemIsUserCheckable;
    default:
        return flags;
    }
}

QVariant TBatchModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // The row headers are left to the base class, which numbers them from 1.
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= cCount)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    if (Role == Qt::DisplayRole)
        return Captions[Section];
    // The window's own captions, where the headers are short.
    if (Role == Qt::ToolTipRole && Section == cTitle)
        return QStringLiteral("データフォルダに保存されるファイル名");
    if (Role == Qt::ToolTipRole && Section == cStandby)
        return QStringLiteral("ダウンロードリンクに表示されるメッセージ");
    return QVariant();
}

void TBatchModel::SetResults(const QStringList& Results)
{
    // Without rows there is no last cell to name in the signal below.
    if (FRows.isEmpty())
        return;
    // value() gives an empty text past the end: with three rows and results for two, the third is
    // cleared, and an empty list clears them all.
    for (int r = 0; r < FResults.size(); ++r)
        FResults[r] = Results.value(r);
    emit dataChanged(index(0, cResult), index(int(FRows.size()) - 1, cResult));
}

bool TBatchModel::removeRows(int Row, int Count, const QModelIndex& Parent)
{
    if (Parent.isValid() || Row < 0 || Count <= 0 || Row + Count > FRows.size())
        return false;
    // Qt wants the last row itself, not the one after it: Row 3 and Count 2 announce rows 3 to 4.
    beginRemoveRows(Parent, Row, Row + Count - 1);
    FRows.remove(Row, Count);
    FResults.remove(Row, Count);
    endRemoveRows();
    return true;
}

bool TBatchModel::moveRows(const QModelIndex& SourceParent, int SourceRow, int Count,
                           const QModelIndex& DestinationParent, int DestinationChild)
{
    // DestinationChild may equal the number of rows, which puts the moved ones at the end.
    if (SourceParent.isValid() || DestinationParent.isValid() || SourceRow < 0 || Count <= 0
        || SourceRow + Count > FRows.size() || DestinationChild < 0 || DestinationChild > FRows.size())
        return false;
    // False for a move into the rows themselves or just after them, which moves nothing.
    if (!beginMoveRows(SourceParent, SourceRow, SourceRow + Count - 1, DestinationParent, DestinationChild))
        return false;
    // Keeps the moved rows in their order. Downwards, the next one slides up into SourceRow after
    // each step: in A B C D E, rows 1 and 2 sent before row 4 are two moves from 1 to 3, giving A
    // D B C E. Upwards, both places advance: rows 3 and 4 sent before row 1 are moves 3 to 1 and 4
    // to 2, giving A D E B C.
    for (int i = 0; i < Count; ++i) {
        const int from = DestinationChild > SourceRow ? SourceRow : SourceRow + i;
        const int to = DestinationChild > SourceRow ? DestinationChild - 1 : DestinationChild + i;
        FRows.move(from, to);
        FResults.move(from, to);
    }
    endMoveRows();
    return true;
}

} // namespace verandel

/*
 * Serves a list of findings to a table view and turns a finding into cell text when the view asks.
 * The list is replaced whole by SetFindings or patched by Update, which copies rows from a full
 * list with the same row numbers. A finding's Repair state decides both what the result column
 * says and whether its page still counts as one to repair.
 */
#include "app/CheckModel.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

namespace verandel {

namespace {

// In the order of TColumn, since headerData uses the section as the index.
const char16_t* const Captions[TCheckModel::cCount] = {u"ページ", u"行", u"指摘", u"ページの値", u"正しい値", u"結果"};

} // namespace

TCheckModel::TCheckModel(QObject* Parent) : QAbstractTableModel(Parent) { }

void TCheckModel::SetFindings(QList<TFinding> Findings)
{
    beginResetModel();
    FFindings = std::move(Findings);
    endResetModel();
}

// A row must lie inside both lists: with five findings in each, Rows of {2, 7} copies and
// announces row 2 and skips 7.
void TCheckModel::Update(const QList<qsizetype>& Rows, const QList<TFinding>& Findings)
{
    for (const qsizetype row : Rows) {
        if (row < 0 || row >= FFindings.size() || row >= Findings.size())
            continue;
        FFindings[row] = Findings[row];
        emit dataChanged(index(int(row), 0), index(int(row), cCount - 1));
    }
}

QString TCheckModel::PlaceText(int Row) const
{
    const TFinding& f = FFindings.at(Row);
    return f.Line > 0 ? QStringLiteral("%1:%2").arg(f.Page).arg(f.Line) : f.Page;
}

// Pages come in the order of their first finding still open to repair.
QStringList TCheckModel::PagesToRepair() const
{
    QStringList pages;
    for (const TFinding& f : FFindings)
        if (f.Repairable() && f.Repair == TFinding::rpNone && !pages.contains(f.Page))
            pages << f.Page;
    return pages;
}

int TCheckModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : int(FFindings.size());
}

int TCheckModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : cCount;
}

QVariant TCheckModel::data(const QModelIndex& Index, int Role) const
{
    // Turns away an index out of range or of another model, so the row can be used unchecked
    // below.
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const TFinding& f = FFindings[Index.row()];
    // Information is shown as such: in the colour of text that matters less.
    if (Role == Qt::ForegroundRole && IsInformation(f.Kind))
        return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    const bool text = Role == Qt::DisplayRole || Role == Qt::ToolTipRole || Role == Qt::AccessibleTextRole;
    if (!text)
        return QVariant();
    switch (Index.column()) {
    case cPage:
        return ShownName(f.Page);
    case cLine:
        // An empty cell instead of a 0 for a finding about the whole page.
        return f.Line > 0 ? QVariant(f.Line) : QVariant(QString());
    case cFinding:
        // The English half in the tooltip, for a user who reads it better.
        return Role == Qt::ToolTipRole ? f.Japanese + QLatin1Char('\n') + f.English : f.Japanese;
    case cFound:
        return f.Found;
    case cShouldBe:
        return f.ShouldBe;
    case cResult:
        // A repair's outcome comes before the note that the row can be repaired.
        if (f.Repair != TFinding::rpNone)
            return f.RepairJapanese;
        return f.Repairable() ? QStringLiteral("修正できます") : QString();
    }
    return QVariant();
}

QVariant TCheckModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < cCount)
        return QString::fromUtf16(Captions[Section]);
    return QAbstractTableModel::headerData(Section, Orientation, Role);
}

} // namespace verandel

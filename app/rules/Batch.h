#pragma once
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "app/rules/BatchCopier.h"
#include "app/rules/InputRules.h"
#include "platform/system/NativePath.h"
#include "app/rules/MovieChecks.h"
#include "platform/movie/MovieInfo.h"

namespace verandel {

// One movie of a batch: what the window's fields would hold for it alone.
struct TBatchRow {
    QString File; // the path as chosen or dropped
    QString CopyName; // the copy page's name of the copy
    QString Title;
    QString Standby;
    TMovieChoices Choices;
    TPageSize Size;
    TMovieInfo Movie;
    quint64 Inspection = 0; // the ticket of the movie's reading while it is under way
};

// A row per file in the given order, proposed as the window's intake proposes: the title from
// the name (after the lower-case rule on the copy page when LowerCase), a copy name unique in the
// batch (copy page only), the size, and 映像なし and 音声 from the movie where it tells, else Base.
QList<TBatchRow> BatchRows(const QStringList& Files, TMakeMode Page, bool LowerCase, TMovieChoices Base,
                           const QDateTime& Now);

// The make command's inputs for a row: the page's folders and data kind as the window holds them.
TMakeInputs RowInputs(const TBatchRow& Row, const TMakeInputs& Window);

// One run of すべて作成 over the rows, without widgets: made by PlanBatch, then told the user's
// answer and what each copy did. The list shows its results and hands on its tags.
class TBatchRun {
public:
    TBatchRun() = default;

    qsizetype Size() const { return FRows.size(); }
    // What each row's 結果 shows so far, by row; empty where nothing is known yet.
    QStringList Results() const;
    QString Result(int Row) const { return FSteps.value(Row).Result; }

    // The one question for every row whose movie would be asked about alone; empty when none is.
    const QString& Question() const { return FQuestion; }
    // The user's no to the question: its rows are not made.
    void Decline();
    // The copies to make, in row order. The rows that need no copy get their tags here.
    QList<TBatchCopier::TJob> Start();
    // As in the window: a source that is no longer the measured file stops its row's tag; after
    // another failure, or a kept file, the tag is made all the same.
    void Copied(int Row, const TCopyResult& Result);
    // The rows a cancel left uncopied.
    void Cancelled(const QList<int>& Rows);

    // The tags made (CP932 bytes), in row order, and the rows they were made for.
    QList<std::string> Tags() const;
    QList<TBatchRow> MadeRows() const;
    // The closing message: how many tags were made, and each row that got none, with its result.
    QString Summary() const;

private:
    friend TBatchRun PlanBatch(const QList<TBatchRow>& Rows, const TMakeInputs& Window, QChar Separator);

    struct TStep {
        std::optional<TMakePlan> Plan; // empty where a rule failed or the user said no
        bool Asks = false;
        QString Asked; // why it was asked about
        QString Result;
        std::optional<std::string> Tag;
    };
    void Make(int Row, const QString& Result);

    QList<TBatchRow> FRows; // as they were when the run began
    QList<TStep> FSteps; // by row
    QString FQuestion;
};

// The plan of すべて作成: every row checked (CheckInputs) with the window's page, folders and data
// kind, its failure as its result; the rows whose movie raises a question asked about together.
TBatchRun PlanBatch(const QList<TBatchRow>& Rows, const TMakeInputs& Window, QChar Separator);

} // namespace verandel

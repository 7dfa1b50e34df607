/*
 * Plans and records a run that makes tags for many movies at once, leaving the asking and the
 * copying to its caller. BatchRows proposes the rows, and PlanBatch checks each one and gathers
 * the questions into a single one. After a no the caller calls Decline, then Start, which makes
 * the tags that need no copy and returns jobs for the rest; Copied or Cancelled reports how those
 * ended. Rows and steps share one index throughout, and a row counts as made exactly when its step
 * has a Tag.
 */
#include "app/rules/Batch.h"

#include "app/rules/CopyMessages.h"
#include "app/rules/SiteRule.h"
#include "platform/system/ShownName.h"

namespace verandel {

namespace {

const QString Made = QStringLiteral("作成しました");

} // namespace

QList<TBatchRow> BatchRows(const QStringList& Files, TMakeMode Page, bool LowerCase, TMovieChoices Base,
                           const QDateTime& Now)
{
    QList<TBatchRow> rows;
    QSet<QString> used;
    for (const QString& file : Files) {
        TBatchRow row;
        row.File = file;
        const QString shown = Page == mmCopy && LowerCase ? LowerCaseRule(file) : file;
        row.Title = ProposedTitle(shown);
        row.Standby = row.Title;
        if (Page == mmCopy) {
            row.CopyName = UniqueCopyName(ProposedCopyName(row.Title, Now), used);
            used.insert(row.CopyName.toLower());
        }
        row.Size = MeasurePageSize(file);
        // The movie is not read here: Choices starts as Base, and Movie keeps its default value.
        row.Choices = Base;
        rows.append(row);
    }
    return rows;
}

TMakeInputs RowInputs(const TBatchRow& Row, const TMakeInputs& Window)
{
    // Starting from the window's inputs keeps folders, data kind and whatever else is not replaced
    // below; only the fields of the current page are overwritten.
    TMakeInputs in = Window;
    if (in.Page == mmCopy) {
        in.SourceShown = Row.File;
        in.SourcePath = Row.File;
        in.CopyName = Row.CopyName;
        in.CopySize = Row.Size;
    } else {
        in.MovieFile = Row.File;
        in.DirectSize = Row.Size;
    }
    in.Title = Row.Title;
    in.Standby = Row.Standby;
    in.Voice = Row.Choices.Voice;
    in.NoPicture = Row.Choices.NoPicture;
    return in;
}

TBatchRun PlanBatch(const QList<TBatchRow>& Rows, const TMakeInputs& Window, QChar Separator)
{
    TBatchRun run;
    run.FRows = Rows;
    // One step for each row, failed ones included, so that an index means the same movie in FRows,
    // FSteps and the copy jobs.
    run.FSteps.resize(Rows.size());
    QStringList reasons;
    for (int r = 0; r < Rows.size(); ++r) {
        TBatchRun::TStep& step = run.FSteps[r];
        const auto answer = CheckInputs(RowInputs(Rows[r], Window), Separator);
        if (const auto* failure = std::get_if<TRuleFailure>(&answer)) {
            // The step keeps an empty Plan, which makes Decline and Start pass over it, and it
            // adds nothing to the question.
            step.Result = OneLine(failure->Message);
            continue;
        }
        step.Plan = std::get<TMakePlan>(answer);
        QStringList asked;
        // A row can raise both questions and then adds two reasons. A question of lines a, b and c
        // is kept as a and b; one of a single line would leave an empty reason.
        for (const QString& question :
             {MakeQuestion(Rows[r].Movie, Rows[r].Choices),
              step.Plan->LeftSite.isEmpty() ? QString() : LeavingSiteQuestion(step.Plan->LeftSite)})
            if (!question.isEmpty()) {
                // The reason without the question's last line, which asks about the one movie.
                asked << question.section(QLatin1Char('\n'), 0, -2);
                reasons << ShownName(NamePart(Rows[r].File)) + QStringLiteral(": ") + asked.last();
            }
        step.Asks = !asked.isEmpty();
        step.Asked = asked.join(QLatin1Char('\n'));
    }
    if (!reasons.isEmpty())
        run.FQuestion = reasons.join(QLatin1Char('\n')) + QStringLiteral("\nこれらもタグを作成しますか？");
    return run;
}

QStringList TBatchRun::Results() const
{
    QStringList results;
    results.reserve(FSteps.size());
    for (const TStep& step : FSteps)
        results << step.Result;
    return results;
}

void TBatchRun::Decline()
{
    for (TStep& step : FSteps)
        if (step.Asks && step.Plan) {
            // Dropping the plan is what keeps Start from making the row. Decline therefore has to
            // come before Start, which composes the tags without a copy at once.
            step.Plan.reset();
            // What was asked, on one line: the row's own reason.
            step.Result = QStringLiteral("作成しませんでした（確認に「いいえ」）: ") + OneLine(step.Asked);
        }
}

QList<TBatchCopier::TJob> TBatchRun::Start()
{
    QList<TBatchCopier::TJob> jobs;
    for (int r = 0; r < FSteps.size(); ++r) {
        const std::optional<TMakePlan>& plan = FSteps[r].Plan;
        if (!plan)
            continue;
        // The job carries the row's index, by which the caller reports back to Copied.
        if (plan->Copy)
            jobs.append({r, plan->Source, plan->Destination, plan->Size});
        else
            Make(r, Made);
    }
    return jobs;
}

void TBatchRun::Make(int Row, const QString& Result)
{
    FSteps[Row].Result = Result;
    // Needs a Plan: callers reach this only for rows that Start found to have one.
    FSteps[Row].Tag = ComposeTagText(FSteps[Row].Plan->Request);
}

void TBatchRun::Copied(int Row, const TCopyResult& Result)
{
    switch (Result.Outcome) {
    // No Tag is set, so Summary lists the row with this text as its reason.
    case TCopyResult::SourceChanged:
        FSteps[Row].Result = OneLine(CopyFailureText(Result));
        return;
    case TCopyResult::Stopped:
        Cancelled({Row});
        return;
    case TCopyResult::Failed:
        // The tag is made although the copy failed; the result reads 作成しました with the failure in
        // brackets, and Summary counts the row as made.
        Make(Row, Made + QStringLiteral(" (") + OneLine(CopyFailureText(Result)) + QLatin1Char(')'));
        return;
    case TCopyResult::Declined:
        Make(Row, Made + QStringLiteral(" (コピーは元のファイルのまま)"));
        return;
    case TCopyResult::Done:
        Make(Row, Made);
        return;
    }
}

void TBatchRun::Cancelled(const QList<int>& Rows)
{
    // Only the result changes. Tag stays empty, which is enough to leave the row out of Tags and
    // MadeRows.
    for (int row : Rows)
        FSteps[row].Result = QStringLiteral("中止しました");
}

QList<std::string> TBatchRun::Tags() const
{
    QList<std::string> tags;
    for (const TStep& step : FSteps)
        if (step.Tag)
            tags << *step.Tag;
    return tags;
}

QList<TBatchRow> TBatchRun::MadeRows() const
{
    QList<TBatchRow> made;
    // The same test and order as in Tags, so entry i here belongs to tag i there.
    for (int r = 0; r < FSteps.size(); ++r)
        if (FSteps[r].Tag)
            made << FRows[r];
    return made;
}

QString TBatchRun::Summary() const
{
    qsizetype made = 0;
    QStringList failed;
    for (int r = 0; r < FSteps.size(); ++r) {
        // A row still waiting for its copy has no Tag and would be listed as not made, with an
        // empty reason, so this is for after the last report. Three rows with one refused give 2 件
        // and one line below.
        if (FSteps[r].Tag)
            ++made;
        else
            failed << ShownName(NamePart(FRows[r].File)) + QStringLiteral(": ") + FSteps[r].Result;
    }
    QString summary = QStringLiteral("%1 件のタグを作成しました。").arg(made);
    if (!failed.isEmpty())
        summary += QStringLiteral("\n作成しなかった行:\n") + failed.join(QLatin1Char('\n'));
    return summary;
}

} // namespace verandel

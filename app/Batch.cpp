/*
 * Builds one row per movie file with its proposed names, size and choices, and later lays a single
 * row over the window's inputs so that the ordinary make code can handle it alone.
 */
#include "app/Batch.h"

#include "platform/MovieProbe.h"

namespace verandel {

QList<TBatchRow> BatchRows(const QStringList& Files, TMakeMode Page, bool LowerCase, TMovieChoices Base,
                           TMovieProbe& Inspector, const QDateTime& Now)
{
    QList<TBatchRow> rows;
    // Each name goes in lower-cased and only after its own row is named, so a row is checked
    // against the rows before it.
    QSet<QString> used;
    for (const QString& file : Files) {
        TBatchRow row;
        row.File = file;
        // Only the proposals see the lower-cased path; row.File keeps the real one.
        const QString shown = Page == mmCopy && LowerCase ? LowerCaseRule(file) : file;
        row.Title = ProposedTitle(shown);
        row.Standby = row.Title;
        if (Page == mmCopy) {
            row.CopyName = UniqueCopyName(ProposedCopyName(row.Title, Now), used);
            used.insert(row.CopyName.toLower());
        }
        row.Size = MeasurePageSize(file);
        row.Movie = Inspector.Inspect(file);
        row.Choices = PresetChoices(row.Movie, Base);
        rows.append(row);
    }
    return rows;
}

TMakeInputs RowInputs(const TBatchRow& Row, const TMakeInputs& Window)
{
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

} // namespace verandel

#pragma once
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "app/MakeCommand.h"
#include "app/MovieChecks.h"
#include "platform/MovieInfo.h"

namespace verandel {

class TMovieProbe;

// One movie of a batch: what the window's fields would hold for it alone.
struct TBatchRow {
    QString File; // the path as chosen or dropped
    QString CopyName; // the copy page's name of the copy
    QString Title;
    QString Standby;
    TMovieChoices Choices;
    TPageSize Size;
    TMovieInfo Movie;
};

// A row per file in the given order, proposed as the window's intake proposes: the title from
// the name (after the lower-case rule on the copy page when LowerCase), a copy name unique in the
// batch (copy page only), the size, and 映像なし and 音声 from the movie where it tells, else Base.
QList<TBatchRow> BatchRows(const QStringList& Files, TMakeMode Page, bool LowerCase, TMovieChoices Base,
                           TMovieProbe& Inspector, const QDateTime& Now);

// The make command's inputs for a row: the page's folders and data kind as the window holds them.
TMakeInputs RowInputs(const TBatchRow& Row, const TMakeInputs& Window);

} // namespace verandel

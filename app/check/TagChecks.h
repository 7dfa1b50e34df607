#pragma once
#include <QList>
#include <QString>
#include <optional>
#include <string>

#include "app/check/CheckFinding.h"
#include "platform/movie/MovieInfo.h"

namespace verandel {

// A value of a tag as its page writes it.
struct TTagValue {
    bool Present = false; // the attribute (or the param) is there
    bool Assigned = false; // with "=" and a value, which an edit can replace
    std::string Bytes; // the value's bytes as written
    qint64 Begin = 0; // where they start in the page
    qint64 Offset = 0; // where the attribute (or the param element) starts
    QString Text; // as a browser reads it
};

// What a tag says, as a check reads it; the params' values are their value attributes.
struct TTagFacts {
    qint64 Offset = 0; // of the tag's start
    TTagValue Data;
    TTagValue Copyright;
    TTagValue Standby;
    TTagValue Title;
    TTagValue Size;
    TTagValue Disposition;
};

// The movie a tag's link leads to: its size now and what the reader read of it.
struct TMovieFacts {
    qint64 Size = 0;
    TMovieInfo Info;
};

// What is wrong with a tag, at its offsets: its params and texts, its kind against its
// copyright, and with Movie (null where the link is wrong) its sizes, its codes against what the
// movie holds, a short stream too large, a movie the reader cannot read. Repairs come with the
// findings where the reader read the movie: the sizes (the standby's grouped with the separator it
// has, else ','), the codes, the copyright that goes with the kind.
QList<TFinding> CheckTag(const TTagFacts& Tag, const TMovieFacts* Movie);

} // namespace verandel

#pragma once
#include <QString>
#include <functional>

#include "platform/movie/MovieReader.h"

namespace verandel {

enum class TTrackKind { General, Video, Audio };

// The library's text of a field of the first track of a kind ("Format", "Duration"), empty
// where it has none.
using TFieldText = std::function<QString(TTrackKind Kind, const char* Name)>;

// The fields the program uses, from the library's words as it prints them ("15.000", "Yes").
// Read is left to the caller.
TMovieFields MovieFieldsFrom(const TFieldText& Text);

} // namespace verandel

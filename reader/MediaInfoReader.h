#pragma once
#include <array>
#include <string>

#include "reader/ReaderFile.h"
#include "reader/protocol/MovieReader.h"

namespace verandel {

// The library's settings for what the reader asks of it, once before the first movie.
void PrepareLibrary();
// The library parses; this only feeds it the open file and copies out the words of
// ReaderFields. False where reading the file failed.
bool ReadMovieWords(TReaderFile& File, std::array<std::string, ReaderFieldCount>& Words);

} // namespace verandel

#pragma once
#include <string>

namespace verandel {

// The reader's bounds and its standard streams, a half for each system.

// Once at the start: the memory the reader may use, and its standard input and output as
// the program writes and reads them (bytes, lines ending in LF).
void StartReader();
// From now on the movie may take ReaderTimeLimitMs of processor time: past it the reader
// writes TimeAnswer, which lives until EndMovie, and ends. The reader also ends when its
// program has long gone away.
void BeginMovie(const std::string& TimeAnswer);
void EndMovie();

} // namespace verandel

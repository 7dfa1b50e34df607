// The movie reader: reads the movies the program names on standard input, one line each, and
// answers each with a line. It runs apart from the program under bounds of its own, so that a
// file that makes the library run away costs only this process. It is plain C++ over the
// library, so that its start costs little more than the library's.
#include "reader/MediaInfoReader.h"
#include "reader/ReaderBounds.h"
#include "reader/ReaderFile.h"
#include "reader/protocol/MovieReader.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>

using namespace verandel;

namespace {

TReadFailure Read(const TReadRequest& Request, TReadAnswer& Answer)
{
    TReaderFile file;
    switch (file.Open(Request.Path)) {
    case TOpenResult::Opened:
        break;
    case TOpenResult::NotRegular:
        return TReadFailure::Changed;
    case TOpenResult::Missing:
    case TOpenResult::Failed:
        return TReadFailure::Unopened;
    }
    if (!file.IsMeasured(Request))
        return TReadFailure::Changed;
    return ReadMovieWords(file, Answer.Words) ? TReadFailure::None : TReadFailure::Unread;
}

bool Write(const std::string& Line)
{
    return std::fwrite(Line.data(), 1, Line.size(), stdout) == Line.size() && std::fflush(stdout) == 0;
}

} // namespace

int main()
{
    StartReader();
    PrepareLibrary();
    if (!Write(ReaderReady))
        return 1;
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto request = ParseRequest(line);
        if (!request)
            return 2;
        TReadAnswer answer;
        answer.Id = request->Id;
        const std::string outOfTime = AnswerLine({request->Id, TReadFailure::Time, {}});
        BeginMovie(outOfTime);
        try {
            answer.Failure = Read(*request, answer);
        } catch (const std::bad_alloc&) {
            answer = TReadAnswer{request->Id, TReadFailure::Memory, {}};
        }
        EndMovie();
        if (!Write(AnswerLine(answer)))
            return 1;
        // What the library left behind after running out is not to be trusted.
        if (answer.Failure == TReadFailure::Memory)
            return 3;
    }
    // All is written; the library's tables need not be freed one by one.
    std::_Exit(0);
}

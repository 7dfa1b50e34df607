// bench_inspect [movie ...]: starts as the program does without a window, then inspects each
// movie in turn; the first starts the movie reader. Without an argument it stops before
// any inspection, which makes it the reference for what the first inspection costs.
// Exits 0 when every movie was read as a movie, 1 otherwise.
#include "platform/movie/MovieProbe.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    verandel::TMovieProbe inspector;
    int status = 0;
    for (int i = 1; i < argc; ++i)
        if (inspector.Inspect(QString::fromLocal8Bit(argv[i])).State != verandel::msOk)
            status = 1;
    return status;
}

/*
 * Hands each inspection to one reader pool, which the probe owns for its whole life. Single and
 * batch inspections go through the pool's Run and return when it is done; ReadAhead and NextRead
 * split the same work into Begin and Next.
 */
#include "platform/movie/MovieProbe.h"

#include "platform/movie/ReaderPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

namespace verandel {

// No folder list makes the pool ask DefaultReaderFolders when it starts a reader; 0 makes it use
// DefaultReaders.
TMovieProbe::TMovieProbe() : FPool(std::make_unique<TReaderPool>(std::nullopt, 0)) { }

TMovieProbe::TMovieProbe(const QStringList& Folders, int Readers)
    : FPool(std::make_unique<TReaderPool>(Folders, Readers))
{
}

// Defaulted here, where TReaderPool is complete: unique_ptr cannot delete the forward-declared
// type in the header.
TMovieProbe::~TMovieProbe() = default;

QString TMovieProbe::ReaderFileName()
{
#ifdef VERANDEL_MOVIE_READER
    return QStringLiteral(VERANDEL_MOVIE_READER);
#else
    return QString();
#endif
}

QStringList TMovieProbe::DefaultReaderFolders()
{
    QStringList folders;
    const QString program = QCoreApplication::applicationDirPath();
    // Without a program folder the list stays empty, rather than leading to a path built from "/"
    // alone.
    if (!program.isEmpty()) {
        folders << program;
#ifdef VERANDEL_MOVIE_READER_INSTALL_DIR
        folders << QDir::cleanPath(program + QLatin1Char('/') + QStringLiteral(VERANDEL_MOVIE_READER_INSTALL_DIR));
#endif
    }
    return folders;
}

int TMovieProbe::DefaultReaders()
{
    return std::max(1, QThread::idealThreadCount());
}

bool TMovieProbe::ReaderRunning() const
{
    return FPool->ReaderRunning();
}

int TMovieProbe::ReaderStarts() const
{
    return FPool->ReaderStarts();
}

QString TMovieProbe::StartError() const
{
    return FPool->StartError();
}

TMovieInfo TMovieProbe::Inspect(const QString& Path)
{
    TMovieInfo info;
    // Run calls the lambda on this thread before it returns, so capturing the local by reference
    // holds.
    FPool->Run(QStringList{Path}, [&info](qsizetype, const TMovieInfo& Answer) {
        info = Answer;
        return true;
    });
    return info;
}

void TMovieProbe::InspectAll(const QStringList& Paths, const TAnswer& Answer)
{
    FPool->Run(Paths, Answer);
}

void TMovieProbe::ReadAhead(const QStringList& Paths)
{
    FPool->Begin(Paths);
}

std::optional<TMovieInfo> TMovieProbe::NextRead()
{
    return FPool->Next();
}

} // namespace verandel

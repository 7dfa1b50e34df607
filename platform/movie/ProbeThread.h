#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <optional>

#include "platform/movie/MovieInfo.h"

namespace verandel {

class TProbeWorker;

// Inspects movies on a thread of its own, so that the asker's thread never waits on a movie:
// those asked for together are read on several readers (TMovieProbe::InspectAll). The answers
// come in the order asked, as a signal on the asker's thread.
class TProbeThread : public QObject {
    Q_OBJECT
public:
    // Folders as for TMovieProbe; without them, its own search.
    explicit TProbeThread(std::optional<QStringList> Folders = std::nullopt, QObject* Parent = nullptr);
    ~TProbeThread() override;

    // Queues the movie; Inspected(Ticket, ...) answers. Tickets start at 1.
    quint64 Inspect(const QString& Path);
    // Whether the answer to Ticket has come (0: nothing asked).
    bool Answered(quint64 Ticket) const;
    // The answer to Ticket (one of the last 64), waiting for it with the caller's events going on
    // but for user input; each inspection has its bound, so this ends.
    TMovieInfo Wait(quint64 Ticket);

signals:
    void Inspected(quint64 Ticket, const QString& Path, const verandel::TMovieInfo& Info);

private:
    QThread FThread;
    TProbeWorker* FWorker;
    quint64 FLast = 0;
    quint64 FDone = 0;
    QHash<quint64, TMovieInfo> FAnswers;
};

} // namespace verandel

Q_DECLARE_METATYPE(verandel::TMovieInfo)

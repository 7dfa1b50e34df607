#pragma once
#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace verandel::test {

// Keeps a test from hanging on a named pipe: when a reader still waits in its open after the
// grace time, a writer opens and closes the pipe, so that the reader sees an empty stream.
// Released() tells whether that was needed.
class TPipeRelease {
public:
    explicit TPipeRelease(const QString& Fifo, std::chrono::seconds Grace = std::chrono::seconds(10))
        : FPath(QFile::encodeName(Fifo)), FThread([this, Grace] { Watch(Grace); })
    {
    }
    ~TPipeRelease() { Stop(); }
    TPipeRelease(const TPipeRelease&) = delete;
    TPipeRelease& operator=(const TPipeRelease&) = delete;

    bool Released()
    {
        Stop();
        return FReleased;
    }

private:
    void Watch(std::chrono::seconds Grace)
    {
        std::unique_lock lock(FMutex);
        if (FWake.wait_for(lock, Grace, [this] { return FStopped; }))
            return;
        // Succeeds only while a reader has the pipe open.
        const int fd = ::open(FPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            FReleased = true;
            ::close(fd);
        }
    }
    void Stop()
    {
        {
            std::lock_guard lock(FMutex);
            FStopped = true;
        }
        FWake.notify_all();
        if (FThread.joinable())
            FThread.join();
    }

    const QByteArray FPath;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStopped = false;
    bool FReleased = false;
    std::thread FThread;
};

} // namespace verandel::test

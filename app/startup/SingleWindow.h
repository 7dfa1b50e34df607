#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace verandel {

// One window a user and display: the first start of the window listens under a name of the
// user's own (a Unix socket, a named pipe on Windows); a later start hands its files to it and
// ends. Only a name that nobody listens under is taken over.
class TSingleWindow : public QObject {
    Q_OBJECT
public:
    // Name: as UserName gives it; empty where there is none.
    explicit TSingleWindow(const QString& Name, QObject* Parent = nullptr);
    ~TSingleWindow() override;

    // The name of this user's window on the display the application shows on. Unix: in the
    // user's private runtime folder (XDG_RUNTIME_DIR, which must be the user's own and closed to
    // others), empty where there is no such folder. Windows: a pipe named after the user's
    // session and account.
    static QString UserName();
    // The display part of the name: Qt's platform with its display, one spelling for one display.
    static QString DisplayName(const QString& Platform, const QString& X11Display, const QString& WaylandDisplay);

    enum class THandOver {
        Taken, // the window confirmed it takes them
        NoWindow, // nobody listens under the name
        NoAnswer // someone listens but did not answer within the wait: the name stays theirs
    };
    static THandOver HandOver(const QString& Name, const QStringList& Files);

    enum class TListen {
        Listening,
        Held, // a window listens under the name already
        Failed
    };
    // Listens under the name, in place of a socket that a window killed before left there.
    TListen Listen();

signals:
    // Files handed over by a later start (none: it was started without files), emitted from the
    // event loop, never from within the client's own call.
    void FilesArrived(const QStringList& Files);

private:
    void Arrived(const QStringList& Files);

    QString FName;
    struct TServer;
    std::unique_ptr<TServer> FServer;
};

} // namespace verandel

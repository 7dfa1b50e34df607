#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace verandel {

// One window a user: the first start of the window listens under a name of the user's own
// (a local socket on Unix, a named pipe on Windows); a later start hands its files to it and ends.
class TSingleWindow : public QObject {
    Q_OBJECT
public:
    // Name: a socket path in a folder only the user can enter; empty where there is none.
    explicit TSingleWindow(const QString& Name, QObject* Parent = nullptr);
    ~TSingleWindow() override;

    // The name of this user's window. Unix: in the user's private runtime folder (XDG_RUNTIME_DIR,
    // which must be the user's own and closed to others), empty where there is no such folder.
    // Windows: a pipe named after the user's session and account.
    static QString UserName();
    // Hands Files to the window listening under Name; true when it has taken them.
    static bool HandOver(const QString& Name, const QStringList& Files);
    // Listens under Name, in place of a socket that a killed window left there.
    bool Listen();

signals:
    // Files handed over by a later start (none: it was started without files).
    void FilesArrived(const QStringList& Files);

private:
    QString FName;
    struct TServer;
    std::unique_ptr<TServer> FServer;
};

} // namespace verandel

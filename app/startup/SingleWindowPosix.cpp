#include "app/startup/SingleWindow.h"
#include "app/startup/SingleWindowMessage.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace verandel {

using namespace single_window;

struct TSingleWindow::TServer {
    QLocalServer Server;
};

TSingleWindow::TSingleWindow(const QString& Name, QObject* Parent) : QObject(Parent), FName(Name) { }

TSingleWindow::~TSingleWindow() = default;

QString TSingleWindow::UserName()
{
    const QByteArray Folder = qgetenv("XDG_RUNTIME_DIR");
    struct stat St { };
    // Another user's or an open folder could hold a socket of theirs under the name.
    if (Folder.isEmpty() || ::stat(Folder.constData(), &St) != 0 || !S_ISDIR(St.st_mode) || St.st_uid != ::geteuid()
        || (St.st_mode & 0077) != 0)
        return QString();
    return QFile::decodeName(Folder) + QStringLiteral("/verandel-window");
}

bool TSingleWindow::HandOver(const QString& Name, const QStringList& Files)
{
    if (Name.isEmpty())
        return false;
    QLocalSocket Socket;
    Socket.connectToServer(Name);
    if (!Socket.waitForConnected(AnswerMs))
        return false;
    Socket.write(Message(Files));
    if (!Socket.waitForBytesWritten(AnswerMs))
        return false;
    QByteArray Answer;
    while (!Answer.endsWith('\n') && Socket.waitForReadyRead(AnswerMs))
        Answer += Socket.readAll();
    return Answer == Taken;
}

bool TSingleWindow::Listen()
{
    if (FName.isEmpty())
        return false;
    auto Listener = std::make_unique<TServer>();
    QLocalServer& Server = Listener->Server;
    Server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!Server.listen(FName)) {
        // Nobody answered under the name (HandOver was tried first): what is there is a socket
        // left by a window that was killed.
        if (Server.serverError() != QAbstractSocket::AddressInUseError || !QLocalServer::removeServer(FName)
            || !Server.listen(FName))
            return false;
    }
    FServer = std::move(Listener);
    connect(&Server, &QLocalServer::newConnection, this, [this, &Server] {
        while (QLocalSocket* Socket = Server.nextPendingConnection()) {
            connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
            auto Received = std::make_shared<QByteArray>();
            connect(Socket, &QLocalSocket::readyRead, this, [this, Socket, Received] {
                *Received += Socket->readAll();
                if (Received->size() > MaxMessage) {
                    Socket->abort();
                    return;
                }
                if (!IsWhole(*Received))
                    return;
                const QStringList Handed = Files(*Received);
                Received->clear();
                Socket->write(Taken);
                Socket->flush();
                emit FilesArrived(Handed);
            });
        }
    });
    return true;
}

} // namespace verandel

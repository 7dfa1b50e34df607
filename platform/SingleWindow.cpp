#include "platform/SingleWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace verandel {

namespace {

// A start with files waits this long for the window to take them; a window too busy to answer
// is left alone and the start opens its own.
constexpr int AnswerMs = 5000;
const QByteArray Taken = "taken\n";

} // namespace

TSingleWindow::TSingleWindow(const QString& Name, QObject* Parent) : QObject(Parent), FName(Name) { }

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
    QByteArray Message;
    for (const QString& File : Files)
        Message += File.toUtf8() + '\n';
    Message += '\n';
    Socket.write(Message);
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
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(FName)) {
        // Nobody answered under the name (HandOver was tried first): what is there is a socket
        // left by a window that was killed.
        if (FServer->serverError() != QAbstractSocket::AddressInUseError || !QLocalServer::removeServer(FName)
            || !FServer->listen(FName)) {
            delete FServer;
            FServer = nullptr;
            return false;
        }
    }
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* Socket = FServer->nextPendingConnection()) {
            connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
            auto Received = std::make_shared<QByteArray>();
            connect(Socket, &QLocalSocket::readyRead, this, [this, Socket, Received] {
                *Received += Socket->readAll();
                if (!Received->endsWith("\n\n") && *Received != "\n")
                    return;
                QStringList Files;
                for (const QByteArray& Line : Received->split('\n'))
                    if (!Line.isEmpty())
                        Files << QString::fromUtf8(Line);
                Received->clear();
                Socket->write(Taken);
                Socket->flush();
                emit FilesArrived(Files);
            });
        }
    });
    return true;
}

} // namespace verandel

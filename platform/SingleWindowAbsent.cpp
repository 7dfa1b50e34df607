#include "platform/SingleWindow.h"

// The build without Qt's local sockets: no window is ever found, so each start opens its own.
namespace verandel {

TSingleWindow::TSingleWindow(const QString& Name, QObject* Parent) : QObject(Parent), FName(Name) { }

QString TSingleWindow::UserName()
{
    return QString();
}

bool TSingleWindow::HandOver(const QString&, const QStringList&)
{
    return false;
}

bool TSingleWindow::Listen()
{
    return false;
}

} // namespace verandel

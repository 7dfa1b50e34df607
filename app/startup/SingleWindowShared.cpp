#include "app/startup/SingleWindow.h"

#include <QCryptographicHash>
#include <QUrl>

namespace verandel {

QString TSingleWindow::DisplayName(const QString& Platform, const QString& X11Display, const QString& WaylandDisplay)
{
    QString Display;
    if (Platform == QLatin1String("xcb")) {
        // host:number.screen; the screens of one display are one desktop, "unix" is the local host.
        Display = X11Display;
        const qsizetype Colon = Display.lastIndexOf(QLatin1Char(':'));
        const qsizetype Dot = Display.indexOf(QLatin1Char('.'), Colon + 1);
        if (Colon >= 0 && Dot > Colon)
            Display.truncate(Dot);
        if (Display.startsWith(QLatin1String("unix:")))
            Display.remove(0, 4);
    } else if (Platform.startsWith(QLatin1String("wayland"))) {
        Display = WaylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : WaylandDisplay;
    }
    QString Name = Platform;
    if (!Display.isEmpty())
        Name += QLatin1Char('-') + QString::fromLatin1(QUrl::toPercentEncoding(Display));
    // A socket's path is short: a long display name goes in as its digest.
    if (Name.size() > 48)
        Name = Platform.left(16) + QLatin1Char('-')
            + QString::fromLatin1(
                   QCryptographicHash::hash(Display.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    return Name;
}

void TSingleWindow::Arrived(const QStringList& Files)
{
    // Taken in once the client's call has returned: taking in may show a box, and the box's
    // event loop must not run inside that call.
    QMetaObject::invokeMethod(
        this, [this, Files] { emit FilesArrived(Files); }, Qt::QueuedConnection);
}

} // namespace verandel

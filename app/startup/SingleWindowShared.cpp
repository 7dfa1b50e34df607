#include "app/startup/SingleWindow.h"

#include <QCryptographicHash>
#include <QUrl>

namespace verandel {

QString TSingleWindow::DisplayName(const QString& Platform, const QString& X11Display, const QString& WaylandDisplay)
{
    QString display;
    if (Platform == QLatin1String("xcb")) {
        // host:number.screen; the screens of one display are one desktop, "unix" is the local host.
        display = X11Display;
        const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
        const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
        if (colon >= 0 && dot > colon)
            display.truncate(dot);
        if (display.startsWith(QLatin1String("unix:")))
            display.remove(0, 4);
    } else if (Platform.startsWith(QLatin1String("wayland"))) {
        display = WaylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : WaylandDisplay;
    }
    QString name = Platform;
    if (!display.isEmpty())
        name += QLatin1Char('-') + QString::fromLatin1(QUrl::toPercentEncoding(display));
    // A socket's path is short: a long display name goes in as its digest.
    if (name.size() > 48)
        name = Platform.left(16) + QLatin1Char('-')
            + QString::fromLatin1(
                   QCryptographicHash::hash(display.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    return name;
}

void TSingleWindow::Arrived(const QStringList& Files)
{
    // Taken in once the client's call has returned: taking in may show a box, and the box's
    // event loop must not run inside that call.
    QMetaObject::invokeMethod(
        this, [this, Files] { emit FilesArrived(Files); }, Qt::QueuedConnection);
}

} // namespace verandel

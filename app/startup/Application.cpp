/*
 * Wraps event delivery in a catch, so that an exception from a handler is reported instead of
 * unwinding through Qt's event loop.
 */
#include "app/startup/Application.h"
#include "platform/widgets/Dialogs.h"

namespace verandel {

TApplication::TApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) { }

bool TApplication::notify(QObject* Receiver, QEvent* Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& e) {
        ReportException(e);
    } catch (...) {
        ReportError(QStringLiteral("unknown error"));
    }
    // The handler did not finish, so the event counts as not handled.
    return false;
}

} // namespace verandel

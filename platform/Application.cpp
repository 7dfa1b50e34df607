/*
 * Wraps Qt's event delivery so that a throwing handler ends one event, not the program.
 */
#include "platform/Application.h"
#include "platform/Dialogs.h"

namespace verandel {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { }

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportException(e);
    } catch (...) {
        ReportError(QStringLiteral("unknown error"));
    }
    // Reached only after a catch: the event counts as not handled.
    return false;
}

} // namespace verandel

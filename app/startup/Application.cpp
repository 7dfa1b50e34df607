#include "app/startup/Application.h"
#include "platform/widgets/Dialogs.h"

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
    return false;
}

} // namespace verandel

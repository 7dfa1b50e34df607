#pragma once
#include <QApplication>

namespace verandel {

// Reports an exception that reaches the event loop in the application's error box and goes on.
class TApplication : public QApplication {
public:
    TApplication(int& Argc, char** Argv);
    bool notify(QObject* Receiver, QEvent* Event) override;
};

} // namespace verandel

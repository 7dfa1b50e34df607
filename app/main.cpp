#include "app/Unit1.h"
#include "platform/Application.h"

int main(int argc, char** argv)
{
    verandel::TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Verandel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Verandel"));
    verandel::TMainForm form;
    form.show();
    return app.exec();
}

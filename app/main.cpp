#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/ProgramStyle.h"
#include "platform/RuntimeDir.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv)
{
    verandel::PrepareRuntimeDir();
    verandel::TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Verandel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Verandel"));
    verandel::UseProgramStyle();
    // The interface is Japanese whatever the locale, Qt's own dialogs included.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    verandel::TMainForm form;
    form.show();
    return app.exec();
}

#include "app/CommandLine.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/NoDisplay.h"
#include "platform/ProgramStyle.h"
#include "platform/RuntimeDir.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <memory>

int main(int argc, char** argv)
{
    // The command line needs no display: it is told apart before any window system is touched.
    if (verandel::IsCommandLine(argc, argv))
        return verandel::RunCommandLine(argc, argv);
    if (const int status = verandel::WindowStartError(argc, argv); status >= 0)
        return status;
    verandel::PrepareRuntimeDir();
    auto noDisplay = std::make_unique<verandel::TNoDisplayExit>(verandel::NoDisplayMessage());
    verandel::TApplication app(argc, argv);
    noDisplay.reset();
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
    // A movie the program was opened with (a file manager's "Open with") comes in once the window shows.
    const QStringList files = verandel::FilesToOpen(QApplication::arguments());
    if (!files.isEmpty())
        QTimer::singleShot(0, &form, [&form, files] { form.TakeInFiles(files); });
    return app.exec();
}

#include "app/WindowMain.h"

#include "app/cli/CommandLine.h"
#include "app/Unit1.h"
#include "app/startup/Application.h"
#include "app/startup/NoDisplay.h"
#include "platform/widgets/ProgramStyle.h"
#include "app/startup/RuntimeDir.h"
#include "app/startup/SingleWindow.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <memory>

namespace verandel {

int WindowMain(int Argc, char** Argv)
{
    verandel::PrepareRuntimeDir();
    auto noDisplay = std::make_unique<verandel::TNoDisplayExit>(verandel::NoDisplayMessage());
    verandel::TApplication app(Argc, Argv);
    noDisplay.reset();
    QApplication::setApplicationName(QStringLiteral("Verandel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Verandel"));
    // A later start hands its files to the window already open on its display, as a drop of
    // them there does. A window that does not answer keeps its name: this start then opens a
    // window of its own, without the name.
    const QStringList files = verandel::FilesToOpen(QApplication::arguments());
    const QString windowName = verandel::TSingleWindow::UserName();
    using THandOver = verandel::TSingleWindow::THandOver;
    const THandOver handed = verandel::TSingleWindow::HandOver(windowName, files);
    if (handed == THandOver::Taken)
        return 0;
    verandel::TSingleWindow single(windowName);
    // Another start may have begun to listen since: it takes the files then.
    if (handed == THandOver::NoWindow && single.Listen() == verandel::TSingleWindow::TListen::Held
        && verandel::TSingleWindow::HandOver(windowName, files) == THandOver::Taken)
        return 0;
    verandel::UseProgramStyle();
    // The interface is Japanese whatever the locale, Qt's own dialogs included.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    verandel::TMainForm form;
    form.show();
    QObject::connect(&single, &verandel::TSingleWindow::FilesArrived, &form, [&form](const QStringList& handedFiles) {
        form.setWindowState(form.windowState() & ~Qt::WindowMinimized);
        form.raise();
        form.activateWindow();
        if (!handedFiles.isEmpty())
            form.TakeInFiles(handedFiles);
    });
    // A movie the program was opened with (a file manager's "Open with") comes in once the window shows.
    if (!files.isEmpty())
        QTimer::singleShot(0, &form, [&form, files] { form.TakeInFiles(files); });
    return app.exec();
}

} // namespace verandel

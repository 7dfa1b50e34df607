#include "app/WindowStart.h"

#include "platform/system/Console.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace verandel {

int StartWindow(int Argc, char** Argv)
{
    // Beside the program, as in a folder unpacked whole, and where the install puts it relative
    // to the program; nowhere else, so that a program runs only its own window.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QDir folder = QFileInfo(program).dir();
    const QString name = QStringLiteral(VERANDEL_WINDOW_MODULE);
    QStringList tried;
    for (const QString& place :
         {folder.filePath(name),
          QDir::cleanPath(folder.filePath(QStringLiteral(VERANDEL_WINDOW_MODULE_DIR "/" VERANDEL_WINDOW_MODULE)))}) {
        if (!QFileInfo(place).isFile()) {
            tried << place;
            continue;
        }
        QLibrary module(place);
        using TWindowMain = int (*)(int, char**);
        if (const auto windowMain = reinterpret_cast<TWindowMain>(module.resolve("VerandelWindowMain")))
            return windowMain(Argc, Argv);
        WriteText(TStdStream::Err,
                  QStringLiteral("verandel: 窓の部品を読み込めません / cannot load the window: %1\n")
                      .arg(module.errorString()));
        return 1;
    }
    WriteText(TStdStream::Err,
              QStringLiteral("verandel: 窓の部品がありません / the window is missing: %1\n")
                  .arg(tried.join(QStringLiteral(", "))));
    return 1;
}

} // namespace verandel

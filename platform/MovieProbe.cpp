/*
 * Finds the movie plugin, loads it and turns its report on a file into a TMovieInfo. Inspect first
 * turns away paths that are not readable files, then asks Reader for the plugin and hands what it
 * reads to MovieInfoFrom together with the file size. Reader searches the folders once and keeps
 * the outcome in FTried, FLoader, FReader and FLoadError for later calls.
 */
#include "platform/MovieProbe.h"

#include "platform/MovieReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace verandel {

TMovieProbe::TMovieProbe() : FUseDefaults(true) { }

TMovieProbe::TMovieProbe(const QStringList& Folders) : FUseDefaults(false), FFolders(Folders) { }

// The plugin stays loaded until the process ends: unloading a library with static state
// of its own gains nothing for a program that may inspect again.
TMovieProbe::~TMovieProbe() = default;

QString TMovieProbe::PluginFileName()
{
#ifdef VERANDEL_MOVIE_PLUGIN
    return QStringLiteral(VERANDEL_MOVIE_PLUGIN);
#else
    return QString();
#endif
}

QStringList TMovieProbe::DefaultPluginFolders()
{
    QStringList Folders;
    const QString Program = QCoreApplication::applicationDirPath();
    // Without an application object the path is empty, and joining to it would name a folder at
    // the root.
    if (!Program.isEmpty()) {
        Folders << Program;
#ifdef VERANDEL_MOVIE_PLUGIN_INSTALL_DIR
        Folders << QDir::cleanPath(Program + QLatin1Char('/') + QStringLiteral(VERANDEL_MOVIE_PLUGIN_INSTALL_DIR));
#endif
    }
#ifdef VERANDEL_MOVIE_PLUGIN_BUILD_DIR
    Folders << QStringLiteral(VERANDEL_MOVIE_PLUGIN_BUILD_DIR);
#endif
    return Folders;
}

IMovieReader* TMovieProbe::Reader()
{
    if (FTried)
        return FReader;
    // Set before the search so that a failure is remembered too: later calls return the null
    // FReader at once.
    FTried = true;
    const QString Name = PluginFileName();
    if (Name.isEmpty()) {
        FLoadError = QStringLiteral("not built for this platform");
        return nullptr;
    }
    const QStringList Folders = FUseDefaults ? DefaultPluginFolders() : FFolders;
    QStringList Errors;
    for (const QString& Folder : Folders) {
        const QFileInfo File(QDir(Folder), Name);
        // A folder without the file adds no error, so "not found" is reported only when no folder
        // had it.
        if (!File.isFile())
            continue;
        auto Loader = std::make_unique<QPluginLoader>(File.absoluteFilePath());
        // instance() loads the library; the cast also gives null for a plugin with another
        // interface, and the search goes on.
        if (auto* Reader = qobject_cast<IMovieReader*>(Loader->instance())) {
            FLoader = std::move(Loader);
            FReader = Reader;
            FLoadError.clear();
            return FReader;
        }
        Errors << Loader->errorString();
    }
    FLoadError = Errors.isEmpty() ? Name + QStringLiteral(" not found in ") + Folders.join(QStringLiteral(", "))
                                  : Errors.join(QStringLiteral("; "));
    return nullptr;
}

TMovieInfo TMovieProbe::Inspect(const QString& Path)
{
    TMovieInfo Info;
    const QFileInfo File(Path);
    // Only regular files: a folder has nothing to read and a pipe could block the reader.
    if (!File.isFile() || !File.isReadable()) {
        Info.State = msUnreadable;
        return Info;
    }
    IMovieReader* Movies = Reader();
    if (!Movies) {
        Info.State = msUnavailable;
        Info.SizeBytes = File.size();
        return Info;
    }
    return MovieInfoFrom(Movies->Read(Path), File.size());
}

} // namespace verandel

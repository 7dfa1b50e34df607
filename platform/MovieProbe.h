#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/MovieInfo.h"

class QPluginLoader;

namespace verandel {

class IMovieReader;

// Tells what a movie file holds. The plugin that reads movies is loaded on the first
// inspection, not before; when it cannot be loaded, every result says msUnavailable.
// Not thread-safe: one inspector serves one thread.
class TMovieProbe {
public:
    // Looks in DefaultPluginFolders().
    TMovieProbe();
    // Looks only in Folders (tests; an empty list finds nothing).
    explicit TMovieProbe(const QStringList& Folders);
    ~TMovieProbe();
    TMovieProbe(const TMovieProbe&) = delete;
    TMovieProbe& operator=(const TMovieProbe&) = delete;

    TMovieInfo Inspect(const QString& Path);
    // Whether the plugin has been loaded (it is tried once, on the first inspection).
    bool PluginLoaded() const { return FReader != nullptr; }
    // Why loading failed; empty while it was not tried or when it worked.
    QString LoadError() const { return FLoadError; }

    // Beside the program, where the install puts it relative to the program, the build tree.
    static QStringList DefaultPluginFolders();
    // The plugin's file name on this platform; empty where it is not built.
    static QString PluginFileName();

private:
    IMovieReader* Reader();

    bool FUseDefaults;
    QStringList FFolders;
    bool FTried = false;
    std::unique_ptr<QPluginLoader> FLoader;
    IMovieReader* FReader = nullptr;
    QString FLoadError;
};

} // namespace verandel

/*
 * Makes or adopts a per-user folder below the temporary path and exports it once its type, owner
 * and mode have been checked; on a failure the variable stays as it was.
 */
#include "app/startup/RuntimeDir.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace verandel {

void PrepareRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t uid = geteuid();
    const passwd* pw = getpwuid(uid);
    const QByteArray user = pw ? QByteArray(pw->pw_name) : QByteArray::number(uid);
    const QByteArray dir = QFile::encodeName(QDir::tempPath()) + "/runtime-" + user;
    // An existing entry goes on to the checks below, which decide whether it may serve.
    if (mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        return;
    // Only a folder of our own, readable by nobody else, may serve.
    struct stat st { };
    // lstat does not follow a symbolic link, so a link under this name fails the folder test.
    if (lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return;
    if ((st.st_mode & 0777) != 0700 && chmod(dir.constData(), 0700) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", dir);
}

} // namespace verandel

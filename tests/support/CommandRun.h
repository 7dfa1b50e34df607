#pragma once
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

namespace verandel::test {

// The built program, as a user starts it from a shell.
inline QString ProgramPath()
{
#ifdef Q_OS_WIN
    // The Windows build puts the program beside the test programs.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/verandel.exe");
#else
    return QStringLiteral(VERANDEL_PROGRAM);
#endif
}

// The environment of a shell without a display: no X, no Wayland, no Qt platform chosen.
inline QProcessEnvironment NoDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

struct TCommandRun {
    int Exit = -1;
    QByteArray Out;
    QString Err; // as text, without carriage returns
};

// Runs `verandel` with the arguments in Folder, without a display; the status and what it wrote.
inline TCommandRun RunProgram(const QStringList& Arguments, const QString& Folder,
                              const QProcessEnvironment& Env = NoDisplay(), const QString& Program = ProgramPath())
{
    QProcess process;
    process.setProgram(Program);
    process.setArguments(Arguments);
    process.setWorkingDirectory(Folder);
    process.setProcessEnvironment(Env);
    process.start();
    TCommandRun run;
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit) {
        qWarning("%s did not end normally: %s", qPrintable(Program), qPrintable(process.errorString()));
        return run;
    }
    run.Exit = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = QString::fromLocal8Bit(process.readAllStandardError()).remove(QLatin1Char('\r'));
    return run;
}

} // namespace verandel::test

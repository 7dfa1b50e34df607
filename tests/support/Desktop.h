#pragma once
#include <QDeadlineTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace verandel::test {

// The top-level windows of the programs a test starts, found and closed as a user sees and closes
// them: under X through the window manager (wmctrl), on Windows through the system's
// window list and the close box's message. A window is its id on X, its handle on Windows.
#ifdef Q_OS_WIN

class TDesktop {
public:
    QString Display() const { return QString(); }
    QProcessEnvironment Environment(QProcessEnvironment Env) const { return Env; }

    // The visible windows of process Pid whose title begins with Title.
    QList<quintptr> Windows(qint64 Pid, const QString& Title) const
    {
        struct TFind {
            DWORD Pid;
            QString Title;
            QList<quintptr> Found;
        } find{DWORD(Pid), Title, {}};
        ::EnumWindows(
            [](HWND Window, LPARAM Param) -> BOOL {
                auto* f = reinterpret_cast<TFind*>(Param);
                DWORD owner = 0;
                ::GetWindowThreadProcessId(Window, &owner);
                wchar_t text[256] = {};
                ::GetWindowTextW(Window, text, 255);
                if (owner == f->Pid && ::IsWindowVisible(Window) && QString::fromWCharArray(text).startsWith(f->Title))
                    f->Found << quintptr(Window);
                return TRUE;
            },
            LPARAM(&find));
        return find.Found;
    }

    // What the window's close box does.
    bool Close(quintptr Window) const { return ::PostMessageW(HWND(Window), WM_CLOSE, 0, 0) != 0; }
};

#else

class TDesktop {
public:
    TDesktop() = default;
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;
    ~TDesktop() { Stop(); }

    // An X server of its own on a display it picks itself, with a window manager; waits up to
    // Seconds for both to answer. Home: where the window manager keeps its files.
    bool Start(const QString& Home, int Seconds = 120)
    {
        FXvfb.setProgram(QStringLiteral("Xvfb"));
        FXvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        FXvfb.setProcessChannelMode(QProcess::SeparateChannels);
        FXvfb.setStandardErrorFile(QProcess::nullDevice());
        FXvfb.start();
        const QDeadlineTimer deadline(Seconds * 1000);
        if (!FXvfb.waitForStarted(Seconds * 1000))
            return Fail("Xvfb did not start");
        QByteArray number;
        while (!number.endsWith('\n') && FXvfb.state() == QProcess::Running && !deadline.hasExpired()) {
            FXvfb.waitForReadyRead(200);
            number += FXvfb.readAllStandardOutput();
        }
        if (!number.endsWith('\n'))
            return Fail("Xvfb did not announce a display");
        FDisplay = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        if (!Poll(deadline, {QStringLiteral("xdpyinfo")}))
            return Fail("Xvfb did not answer on " + FDisplay);
        QProcessEnvironment env = Environment(QProcessEnvironment::systemEnvironment());
        env.insert(QStringLiteral("HOME"), Home);
        FWm.setProcessEnvironment(env);
        FWm.setProgram(QStringLiteral("openbox"));
        FWm.setArguments({QStringLiteral("--sm-disable")});
        FWm.setStandardOutputFile(QProcess::nullDevice());
        FWm.setStandardErrorFile(QProcess::nullDevice());
        FWm.start();
        if (!FWm.waitForStarted(Seconds * 1000))
            return Fail("openbox did not start");
        // The window manager has begun to manage once it names itself on the root window.
        if (!Poll(deadline, {QStringLiteral("wmctrl"), QStringLiteral("-m")}))
            return Fail("openbox did not take the display " + FDisplay);
        return true;
    }

    void Stop()
    {
        for (QProcess* server : {&FWm, &FXvfb})
            if (server->state() != QProcess::NotRunning) {
                server->terminate();
                if (!server->waitForFinished(30000)) {
                    server->kill();
                    server->waitForFinished();
                }
            }
    }

    QString Display() const { return FDisplay; }
    // Env for a program shown on this display.
    QProcessEnvironment Environment(QProcessEnvironment Env) const
    {
        Env.insert(QStringLiteral("DISPLAY"), FDisplay);
        Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        Env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return Env;
    }

    // The windows of process Pid that the window manager shows, whose title begins with Title.
    QList<quintptr> Windows(qint64 Pid, const QString& Title) const
    {
        QList<quintptr> found;
        // One line a window: id, desktop, process, host, title.
        const QString out =
            Run({QStringLiteral("wmctrl"), QStringLiteral("-l"), QStringLiteral("-p")}).value_or(QString());
        for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (fields.size() < 4 || fields.at(2) != QString::number(Pid))
                continue;
            const QString name =
                line.section(QLatin1Char(' '), 3, -1, QString::SectionSkipEmpty).section(QLatin1Char(' '), 1);
            if (name.startsWith(Title))
                found << quintptr(fields.at(0).toULongLong(nullptr, 16));
        }
        return found;
    }

    // What the window's close box does: the window manager asks the window to close.
    bool Close(quintptr Window) const
    {
        return Run({QStringLiteral("wmctrl"), QStringLiteral("-i"), QStringLiteral("-c"), QString::number(Window)})
            .has_value();
    }

private:
    // Runs a tool on the display; its output, none when it failed.
    std::optional<QString> Run(const QStringList& Command) const
    {
        QProcess tool;
        QProcessEnvironment env = Environment(QProcessEnvironment::systemEnvironment());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")); // titles in UTF-8
        tool.setProcessEnvironment(env);
        tool.start(Command.first(), Command.mid(1));
        if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    bool Poll(const QDeadlineTimer& Deadline, const QStringList& Command) const
    {
        while (!Deadline.hasExpired()) {
            if (Run(Command))
                return true;
            QThread::msleep(200);
        }
        return false;
    }

    bool Fail(const QString& What)
    {
        qWarning("%s", qPrintable(What));
        Stop();
        return false;
    }

    QProcess FXvfb;
    QProcess FWm;
    QString FDisplay;
};

#endif

} // namespace verandel::test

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
    QProcessEnvironment Environment(QProcessEnvironment env) const { return env; }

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
                DWORD Owner = 0;
                ::GetWindowThreadProcessId(Window, &Owner);
                wchar_t Text[256] = {};
                ::GetWindowTextW(Window, Text, 255);
                if (Owner == f->Pid && ::IsWindowVisible(Window) && QString::fromWCharArray(Text).startsWith(f->Title))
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
        const QDeadlineTimer Deadline(Seconds * 1000);
        if (!FXvfb.waitForStarted(Seconds * 1000))
            return Fail("Xvfb did not start");
        QByteArray Number;
        while (!Number.endsWith('\n') && FXvfb.state() == QProcess::Running && !Deadline.hasExpired()) {
            FXvfb.waitForReadyRead(200);
            Number += FXvfb.readAllStandardOutput();
        }
        if (!Number.endsWith('\n'))
            return Fail("Xvfb did not announce a display");
        FDisplay = QLatin1Char(':') + QString::fromLatin1(Number.trimmed());
        if (!Poll(Deadline, {QStringLiteral("xdpyinfo")}))
            return Fail("Xvfb did not answer on " + FDisplay);
        QProcessEnvironment Env = Environment(QProcessEnvironment::systemEnvironment());
        Env.insert(QStringLiteral("HOME"), Home);
        FWm.setProcessEnvironment(Env);
        FWm.setProgram(QStringLiteral("openbox"));
        FWm.setArguments({QStringLiteral("--sm-disable")});
        FWm.setStandardOutputFile(QProcess::nullDevice());
        FWm.setStandardErrorFile(QProcess::nullDevice());
        FWm.start();
        if (!FWm.waitForStarted(Seconds * 1000))
            return Fail("openbox did not start");
        // The window manager has begun to manage once it names itself on the root window.
        if (!Poll(Deadline, {QStringLiteral("wmctrl"), QStringLiteral("-m")}))
            return Fail("openbox did not take the display " + FDisplay);
        return true;
    }

    void Stop()
    {
        for (QProcess* Server : {&FWm, &FXvfb})
            if (Server->state() != QProcess::NotRunning) {
                Server->terminate();
                if (!Server->waitForFinished(30000)) {
                    Server->kill();
                    Server->waitForFinished();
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
        QList<quintptr> Found;
        // One line a window: id, desktop, process, host, title.
        const QString Out =
            Run({QStringLiteral("wmctrl"), QStringLiteral("-l"), QStringLiteral("-p")}).value_or(QString());
        for (const QString& Line : Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList Fields = Line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (Fields.size() < 4 || Fields.at(2) != QString::number(Pid))
                continue;
            const QString Name =
                Line.section(QLatin1Char(' '), 3, -1, QString::SectionSkipEmpty).section(QLatin1Char(' '), 1);
            if (Name.startsWith(Title))
                Found << quintptr(Fields.at(0).toULongLong(nullptr, 16));
        }
        return Found;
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
        QProcess Tool;
        QProcessEnvironment Env = Environment(QProcessEnvironment::systemEnvironment());
        Env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")); // titles in UTF-8
        Tool.setProcessEnvironment(Env);
        Tool.start(Command.first(), Command.mid(1));
        if (!Tool.waitForFinished(30000) || Tool.exitStatus() != QProcess::NormalExit || Tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(Tool.readAllStandardOutput());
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

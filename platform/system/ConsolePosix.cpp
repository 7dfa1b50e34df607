#include "platform/system/Console.h"

#include <QStringEncoder>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <langinfo.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace verandel {

namespace {

int Descriptor(TStdStream Stream)
{
    return Stream == TStdStream::Out ? STDOUT_FILENO : STDERR_FILENO;
}

thread_local bool LastReaderGone = false;

} // namespace

void KeepRunningWithoutReader()
{
    std::signal(SIGPIPE, SIG_IGN);
}

bool ReaderGone()
{
    return LastReaderGone;
}

void UseParentConsole() { }

bool IsTerminal(TStdStream Stream)
{
    return isatty(Descriptor(Stream)) == 1;
}

bool WriteBytes(TStdStream Stream, QByteArrayView Bytes)
{
    const char* Data = Bytes.data();
    qsizetype Left = Bytes.size();
    while (Left > 0) {
        const ssize_t Written = write(Descriptor(Stream), Data, static_cast<size_t>(Left));
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            LastReaderGone = errno == EPIPE;
            return false;
        }
        Data += Written;
        Left -= Written;
    }
    return true;
}

bool WriteText(TStdStream Stream, const QString& Text)
{
    QStringEncoder Encoder(QStringConverter::System);
    const QByteArray Bytes = Encoder.encode(Text);
    return WriteBytes(Stream, Bytes);
}

void RewriteLine(TStdStream Stream, const QString& Text)
{
    // Back to the line's start, the text, then the rest of the line erased.
    WriteText(Stream, QLatin1Char('\r') + Text + QStringLiteral("\x1b[K"));
}

bool UserTextIsUtf8()
{
    std::setlocale(LC_CTYPE, "");
    const char* Set = nl_langinfo(CODESET);
    return Set && (strcasecmp(Set, "UTF-8") == 0 || strcasecmp(Set, "UTF8") == 0);
}

int TerminalColumns(TStdStream Stream)
{
    winsize Size{};
    if (ioctl(Descriptor(Stream), TIOCGWINSZ, &Size) == 0 && Size.ws_col > 0)
        return Size.ws_col;
    return 80;
}

} // namespace verandel

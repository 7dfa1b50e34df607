/*
 * Writes to the standard streams through their raw descriptors and tells what terminal stands
 * behind them. Text is encoded first and then goes through the same loop as plain bytes, which
 * notes for the calling thread whether a failure came from a closed pipe. That note is of use once
 * SIGPIPE is ignored, since the signal's default action ends the process before write can return.
 */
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
    const char* data = Bytes.data();
    qsizetype left = Bytes.size();
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interruption by a signal is no failure and is tried again.
    while (left > 0) {
        const ssize_t written = write(Descriptor(Stream), data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            LastReaderGone = errno == EPIPE;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool WriteText(TStdStream Stream, const QString& Text)
{
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder.encode(Text);
    return WriteBytes(Stream, bytes);
}

void RewriteLine(TStdStream Stream, const QString& Text)
{
    // Back to the line's start, the text, then the rest of the line erased.
    WriteText(Stream, QLatin1Char('\r') + Text + QStringLiteral("\x1b[K"));
}

bool UserTextIsUtf8()
{
    // A C program starts in the "C" locale, where nl_langinfo would not report the user's
    // character set. The call changes LC_CTYPE for the whole process.
    std::setlocale(LC_CTYPE, "");
    const char* set = nl_langinfo(CODESET);
    return set && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "UTF8") == 0);
}

int TerminalColumns(TStdStream Stream)
{
    winsize size{};
    // A terminal that was never told its size can report 0 columns, which counts as not known.
    if (ioctl(Descriptor(Stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace verandel

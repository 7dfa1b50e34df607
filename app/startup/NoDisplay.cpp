/*
 * Replaces Qt's message handler while a TNoDisplayExit lives: a fatal message ends the process,
 * others are queued and replayed by the destructor. The text, the earlier handler and the queue
 * are file-wide, which leaves room for one such object at a time.
 */
#include "app/startup/NoDisplay.h"

#include "platform/system/Console.h"

#include <QList>
#include <QtGlobal>

#include <cstdlib>
#include <tuple>

namespace verandel {

namespace {

QString ExitMessage;
QtMessageHandler Previous = nullptr;
// Holds copies, because the context's pointers need not outlive the handler's call.
struct THeld {
    QtMsgType Type;
    QByteArray Category, File, Function;
    int Line;
    QString Text;
};
QList<THeld> Held;

void Handler(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
{
    if (Type == QtFatalMsg) {
        WriteText(TStdStream::Err, ExitMessage + QLatin1Char('\n'));
        // Returning would let Qt abort. _Exit runs no destructors, so the queued messages are
        // dropped.
        std::_Exit(1);
    }
    Held.append({Type, Context.category, Context.file, Context.function, Context.line, Text});
}

} // namespace

TNoDisplayExit::TNoDisplayExit(const QString& Message)
{
    ExitMessage = Message;
    Previous = qInstallMessageHandler(Handler);
}

TNoDisplayExit::~TNoDisplayExit()
{
    // Restored before the replay, so that a message raised meanwhile is not appended to the list
    // being walked.
    qInstallMessageHandler(Previous);
    for (const THeld& m : std::as_const(Held)) {
        const QMessageLogContext context(m.File.constData(), m.Line, m.Function.constData(), m.Category.constData());
        if (Previous)
            Previous(m.Type, context, m.Text);
        else
            qt_message_output(m.Type, context, m.Text);
    }
    Held.clear();
}

} // namespace verandel

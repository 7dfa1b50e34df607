#pragma once
#include <QLabel>

namespace verandel {

// A line that says how what the user just did went, out of the way of the controls. A screen
// reader is told each message as a notification: the line is one on the accessibility bus, and
// it shows anew with every message; with none it is hidden.
class TNotice : public QLabel {
    Q_OBJECT
public:
    explicit TNotice(QWidget* Parent = nullptr);

    // Shows Shown (a text that fits the line) for the message Full, which its tooltip and a
    // screen reader give whole; Full empty means Shown is the whole message.
    void Say(const QString& Shown, const QString& Full = QString());
    // Nothing to say any more.
    void Clear();
    // The whole message shown, empty when there is none.
    QString Message() const { return FMessage; }

private:
    QString FMessage;
};

} // namespace verandel

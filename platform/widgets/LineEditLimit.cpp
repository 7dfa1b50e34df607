#include "platform/widgets/LineEditLimit.h"

#include <QLineEdit>
#include <QValidator>

#include <limits>

namespace verandel {

namespace {

class TLengthGuard : public QValidator {
public:
    TLengthGuard(QLineEdit* edit, std::function<void()> onRefused)
        : QValidator(edit), FLimit(edit->maxLength()), FOnRefused(std::move(onRefused))
    {
        edit->setMaxLength(std::numeric_limits<int>::max());
        // The edit reports a refused edit, and also a long text the program set; only the
        // latter goes on to change the text.
        connect(edit, &QLineEdit::inputRejected, this, [this] {
            FPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (FPending) {
                        FPending = false;
                        FOnRefused();
                    }
                },
                Qt::QueuedConnection);
        });
        connect(edit, &QLineEdit::textChanged, this, [this] { FPending = false; });
    }

    State validate(QString& input, int&) const override { return input.size() > FLimit ? Invalid : Acceptable; }

private:
    const int FLimit;
    const std::function<void()> FOnRefused;
    bool FPending = false;
};

} // namespace

void RefuseOverlongInput(QLineEdit* edit, std::function<void()> onRefused)
{
    edit->setValidator(new TLengthGuard(edit, std::move(onRefused)));
}

} // namespace verandel

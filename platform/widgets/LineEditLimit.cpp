#include "platform/widgets/LineEditLimit.h"

#include <QLineEdit>
#include <QValidator>

#include <limits>

namespace verandel {

namespace {

class TLengthGuard : public QValidator {
public:
    TLengthGuard(QLineEdit* Edit, std::function<void()> OnRefused)
        : QValidator(Edit), FLimit(Edit->maxLength()), FOnRefused(std::move(OnRefused))
    {
        Edit->setMaxLength(std::numeric_limits<int>::max());
        // The edit reports a refused edit, and also a long text the program set; only the
        // latter goes on to change the text.
        connect(Edit, &QLineEdit::inputRejected, this, [this] {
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
        connect(Edit, &QLineEdit::textChanged, this, [this] { FPending = false; });
    }

    State validate(QString& Input, int&) const override { return Input.size() > FLimit ? Invalid : Acceptable; }

private:
    const int FLimit;
    const std::function<void()> FOnRefused;
    bool FPending = false;
};

} // namespace

void RefuseOverlongInput(QLineEdit* Edit, std::function<void()> OnRefused)
{
    Edit->setValidator(new TLengthGuard(Edit, std::move(OnRefused)));
}

} // namespace verandel

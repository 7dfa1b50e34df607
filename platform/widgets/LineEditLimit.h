#pragma once
#include <functional>

class QLineEdit;

namespace verandel {

// A line edit cuts typed, pasted or dropped text at its maximum length. After this call
// such an edit is refused whole, the text staying as it was, and onRefused runs once the
// edit is over. Text the program sets is taken whole, however long.
void RefuseOverlongInput(QLineEdit* Edit, std::function<void()> OnRefused);

} // namespace verandel

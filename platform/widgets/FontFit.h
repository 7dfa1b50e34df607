#pragma once

class QWidget;

namespace verandel {

// A form is laid out in the pixels of its design font; the installed font may need more room.
// Labels grow (never shrink) to show their whole text, group box titles sit in the frame's
// top edge, and the rows of drop-down lists get room around their text.
void FitToFont(QWidget* Form);

} // namespace verandel

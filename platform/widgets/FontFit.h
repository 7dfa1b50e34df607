#pragma once

class QWidget;

namespace verandel {

// A form is laid out in the pixels of its design font; another installed font may need more
// room. Labels grow (never shrink) to show their whole text, and where they then reach their
// neighbours the form makes room: a label rises or a label below it gives way, the column of
// controls beside it moves right, and a label wider than its parent takes a smaller size of
// its font. Group box titles sit in the frame's top edge, their buttons below them; a button
// too narrow for its text widens about its centre; the rows of drop-down lists get room around
// their text. Where the design's font is installed, the form keeps its design.
void FitToFont(QWidget* Form);

} // namespace verandel

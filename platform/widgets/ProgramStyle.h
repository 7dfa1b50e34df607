#pragma once

namespace verandel {

// The look the forms are laid out for: one style on every system and desktop, so that a
// desktop's own style (larger margins, another frame) cannot cut a text or overlap controls;
// and one font, the design's, in every window and box of the program (message boxes, Qt's file
// dialogs and the list of several movies among them), not the desktop's.
void UseProgramStyle();

} // namespace verandel

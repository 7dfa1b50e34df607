#pragma once

namespace verandel {

// The look the forms are laid out for: one style on every system and desktop, so that a
// desktop's own style (larger margins, another frame) cannot cut a text or overlap controls.
void UseProgramStyle();

} // namespace verandel

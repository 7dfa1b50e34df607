#pragma once
#include <QObject>

class QMenuBar;

namespace verandel {

// F10 opens the window's menu bar at its first menu, and F10 in an open menu closes it, as a
// Windows program does (Alt with a menu's letter opens that menu: the menus' captions carry
// their mnemonics). Alive as long as the menu bar, on every system.
void OpenMenuBarOnF10(QMenuBar* Bar);

} // namespace verandel

// The program's menus inside the platform: how the frame builds its bar from what
// menu_setup_hook appended.
#pragma once

class QMainWindow;

namespace platform {

// Builds the frame's menu bar from the menus and items appended so far; later appends and flag
// changes then apply to the bar at once. Each item has its key (the program's menu_keys, and the
// standard commands' own), and F10 opens the first menu on its first item. Window thread, once.
void build_menu_bar(QMainWindow& frame);

} // namespace platform

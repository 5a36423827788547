// The program's menus inside the platform: how the frame builds its bar from what
// menu_setup_hook appended, and where tests find the menus and items by number.
#pragma once

class QAction;
class QMainWindow;
class QMenu;

namespace platform {

// Builds the frame's menu bar from the menus and items appended so far; later appends and flag
// changes then apply to the bar at once. F10 opens the first menu. Window thread, once.
void build_menu_bar(QMainWindow& frame);

// A program menu or item by its 1-based number, separators counted; null when there is none or
// the bar is not built yet.
QMenu* program_menu(int menu);
QAction* program_menu_item(int menu, int item);

} // namespace platform

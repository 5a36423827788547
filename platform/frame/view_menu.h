// The "Вид" menu inside the platform: the platform's own menu of the drawing window's zoom and of
// the slow drawing. The program never includes this header.
#pragma once

class QMenu;
class QMenuBar;

namespace platform {

// Adds the "Вид" menu at the end of the bar, which the menus do right after the program's first
// menu, outside the program's numbering: "Крупнее" (Ctrl++ and Ctrl+=), "Мельче" (Ctrl+-),
// "Весь рисунок" (Ctrl+0), "Один к одному" (Ctrl+1) and the check item "Рисовать медленно", off.
// Window thread, once.
QMenu* add_view_menu(QMenuBar& bar);

} // namespace platform

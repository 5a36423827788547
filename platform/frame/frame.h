// The frame inside the platform: the main window with its menu bar and status bar, the MDI area
// that holds the drawing window, and what the window services keep for the About box. The
// program never includes this header.
#pragma once

#include <QString>

class QMainWindow;
class QWidget;

namespace platform {

// The frame: built from the menus that menu_setup_hook appended, then shown. frame() is null until
// create_frame has run. Window thread.
void create_frame();
void show_frame();
QMainWindow* frame();

// The window that a box or dialog opened now belongs to: the full-screen view while it is shown,
// so that the box stands above the view and the view above the frame, otherwise the frame.
QWidget* modal_owner();

// The About text as set_about_text left it, trailing blanks dropped, carriage returns kept.
QString about_text();

} // namespace platform

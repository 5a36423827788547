// The frame inside the platform: the main window with its menu bar and status bar, and the MDI
// area that holds the drawing window. The program never includes this header.
#pragma once

class QMainWindow;
class QMdiArea;
class QWidget;
struct WindowState;

namespace platform {

// The frame: built from the menus that menu_setup_hook appended, then shown. frame() is null until
// create_frame has run. Window thread.
void create_frame();
void show_frame();
QMainWindow* frame();

// The frame's MDI area, where the drawing window opens; null until create_frame has run.
QMdiArea* mdi_area();

// The window that a box or dialog opened now belongs to: the full-screen view while it is shown,
// so that the box stands above the view and the view above the frame, otherwise the frame.
QWidget* modal_owner();

// Shows the frame or the drawing window in the state: maximised, or normal, at the state's
// position and size where it gives one. Window thread.
void apply_window_state(QWidget& window, const WindowState& window_state);

// The frame's part of set_window_state: applied at once while the frame is shown, and otherwise
// kept until show_frame. Window thread.
void set_frame_state(const WindowState& window_state);

} // namespace platform

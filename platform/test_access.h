// For tests and benchmarks only: what they look at inside the platform beyond the contract
// headers, and the few things they do there that the program never does. Each is implemented
// beside the state it reaches; nothing in the program or the platform calls them.
#pragma once

struct ProgramResources;
class QAction;
class QMenu;
class QWidget;

namespace platform {

// The surface (surface/surface_view.cpp).

// The widget that paints the surface; null before the drawing window opens. Window thread.
QWidget* surface_widget();

// Repaints now whatever the repaint timer would repaint at its next round, and tells the
// surface's listeners of it, instead of waiting for the timer. Window thread.
void flush_surface_changes();

// The frame (frame/drawing_window.cpp, frame/menus.cpp).

// The widget shown in the drawing window: the scroll area over the surface. Null before
// open_graphics_window.
QWidget* drawing_window_widget();

// A program menu or item by its 1-based number, separators counted; null when there is none or
// the bar is not built yet. Window thread.
QMenu* program_menu(int menu);
QAction* program_menu_item(int menu, int item);

// The platform's own "Вид" menu; null until the bar is built (frame/view_menu.cpp).
QMenu* view_menu();

// Looks at the program's description of its picture now, as the drawing window does a few times a
// second, instead of waiting for its next look (frame/drawing_reading.cpp). Window thread.
void look_at_picture_now();

// The dialogs (dialogs/dialog_record.cpp).

// From now on the dialogs take their templates and bitmaps from these resources instead of the
// program's own, so that a test can build dialogs of templates of its own beside the program's.
// The resources must outlive every record initialised from them. Window thread, before any
// dialog is initialised.
void serve_dialog_resources(const ProgramResources& resources);

} // namespace platform

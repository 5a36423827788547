// The drawing window's view of the surface, which the mouse and the keys pan and zoom, inside the
// platform.
// The program never includes this header.
#pragma once

class QScrollArea;

namespace platform {

// A scroll area that the left button drags, the wheel scrolls up and down (and left and right with
// Shift held, and zooms about the pointer with Ctrl held), and the arrow keys and Page Up and Page
// Down scroll; no click reaches what it shows. The caller owns it. Window thread.
QScrollArea* create_drawing_scroll_area();

// The zooms of the "Вид" menu.
enum class ViewZoom { larger, smaller, whole_surface, one_to_one };

// Zooms the drawing window's view about the middle of the window: the point of the surface there
// stays there, as far as the surface reaches. Nothing while there is no drawing window. Window
// thread.
void zoom_drawing_view(ViewZoom zoom);

} // namespace platform

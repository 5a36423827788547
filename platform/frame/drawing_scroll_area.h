// The drawing window's view of the surface, which the mouse and the keys pan, inside the platform.
// The program never includes this header.
#pragma once

class QScrollArea;

namespace platform {

// A scroll area that the left button drags, the wheel scrolls up and down (and left and right with
// Shift held), and the arrow keys and Page Up and Page Down scroll; no click reaches what it shows.
// The caller owns it. Window thread.
QScrollArea* create_drawing_scroll_area();

} // namespace platform

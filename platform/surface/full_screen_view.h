// The full-screen view of the surface inside the platform. The program never includes this header.
#pragma once

class QWidget;

namespace platform {

// Shows the surface over the whole screen of its owner (the frame), under the owner's title,
// until a click, Alt+Enter or Escape. A box or dialog that appears meanwhile belongs to the view
// (the frame's modal_owner), so that it stands above it, and the view stays until the box has gone.
// Window thread.
void open_full_screen_view(QWidget* owner);

// The full-screen view while it is shown; null otherwise.
QWidget* full_screen_view();

} // namespace platform

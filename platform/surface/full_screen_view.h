// The full-screen view of the surface inside the platform. The program never includes this header.
#pragma once

class QWidget;

namespace platform {

// Shows the surface over the whole screen of its owner (the frame), until a click or Alt+Enter.
// Window thread.
void open_full_screen_view(QWidget* owner);

// The full-screen view while it is shown; null otherwise.
QWidget* full_screen_view();

} // namespace platform

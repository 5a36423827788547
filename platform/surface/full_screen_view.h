// The full-screen view of the surface inside the platform. The program never includes this header.
#pragma once

class QWidget;

namespace platform {

// Shows the surface over the whole screen of the frame, until a click or Alt+Enter. Window thread.
void open_full_screen_view();

// The full-screen view while it is shown; null otherwise.
QWidget* full_screen_view();

} // namespace platform

// The guard that keeps Alt+Enter from acting while a modal window is open, inside the platform.
// The program never includes this header.
#pragma once

class QObject;

namespace platform {

// From now on, while a modal window is open, Alt+Enter does nothing at all: neither the frame's
// full-screen shortcut nor the window's buttons get it. The guard watches every event of the
// application and belongs to the owner. Window thread, once.
void install_modal_alt_enter_guard(QObject& owner);

} // namespace platform

// The keyboard handed back to the frame as soon as a window of the program closes on Wayland,
// inside the platform. The program never includes this header.
#pragma once

class QObject;

namespace platform {

// From now on, on Wayland, every window of the program that closes (a dialog, a message box, the
// full-screen view) leaves the screen before it goes, so that the compositor gives the keyboard
// back to the window beneath at once; elsewhere it does nothing. It watches the application's
// windows and belongs to the owner. Window thread, once.
void install_keyboard_hand_back(QObject& owner);

} // namespace platform

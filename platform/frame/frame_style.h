// The frame's look over the desktop's own style, inside the platform. The program never includes
// this header.
#pragma once

class QMdiSubWindow;

namespace platform {

// Puts the frame's look over the application's style: a menu title that the keyboard (Alt, F10)
// or the pointer has selected is shown highlighted, as an open menu's title is, where the
// desktop's style would mark it only once its menu opens; and the buttons that a maximised
// drawing window puts in the menu bar's corner leave out the close button. Window thread, once,
// before the frame is built.
void use_frame_style();

// Leaves the close item out of the drawing window's system menu: the window stays for the life
// of the program, so neither that item nor the corner's button is offered.
void offer_no_close(QMdiSubWindow& window);

} // namespace platform

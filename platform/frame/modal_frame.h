// The frame of a modal window of the program, a dialog or a message box, inside the platform. The
// program never includes this header.
#pragma once

#include "platform/frame/own_frame.h"

#include <qnamespace.h>

class QWidget;

namespace platform {

// The window flags of a modal window: a dialog with a title bar and a border, or without a title
// bar and then with no frame of the window manager's at all; never a button that minimises,
// maximises or closes it, for a modal window hidden while its owner waits could not be had back.
// Under X, Qt hands them to the window manager as its Motif hints.
Qt::WindowFlags modal_window_flags(bool title_bar);

// Keeps a modal window within reach; before it is shown. Where Qt would draw the frames, it gets
// a frame of its own (give_own_frame). Where a window manager offers minimise on it all the same
// (openbox does on every window with a title bar, whatever the Motif hints ask), a minimised
// modal window comes back at once, and the window manager brings back its owner with it.
void keep_modal_window_in_reach(QWidget& window, OwnFrameParts parts = {});

} // namespace platform

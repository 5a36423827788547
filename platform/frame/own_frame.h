// A dialog's own frame where the platform leaves the frames to Qt, inside the platform. The
// program never includes this header.
#pragma once

class QWidget;

namespace platform {

// Whether Qt draws the windows' frames itself rather than a window manager, as on Wayland. Qt's
// frame shows minimise, maximise and close on every window, and a modal dialog minimised there
// cannot be had back: the compositor keeps no list of windows to restore it from.
bool qt_draws_window_frames();

// The parts of a dialog's own frame: a dialog without a title bar has no caption bar either, and
// a dialog that draws its own border needs none drawn for it.
struct OwnFrameParts {
    bool caption_bar = true;
    bool border = true;
};

// Where qt_draws_window_frames, gives the dialog a frame of its own instead of Qt's, as a window
// manager draws it under X: a caption bar that shows its title and moves it, one border that
// resizes it if it may be resized, and no button. The caption bar is added above what the dialog
// shows: a dialog with a layout keeps room for it in its margins, and the widgets of a dialog
// without one move down by its height. Before the dialog is shown; elsewhere it does nothing.
void give_own_frame(QWidget& dialog, OwnFrameParts parts = {});

} // namespace platform

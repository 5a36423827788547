// What the drawing window tells a screen reader of its picture, inside the platform. The program
// never includes this header.
#pragma once

class QWidget;

namespace platform {

// Gives the drawing window's view, which has the keyboard in the window, the name and the
// description that the program tells of its picture (describe_drawing), and keeps them up to
// date for as long as the view lives, looking for a change a few times a second; each change is
// announced as Qt announces a new accessible name or description. Window thread.
void keep_picture_described(QWidget& view);

} // namespace platform

// The boxes inside the platform: beside the program's message_box, the box of a failure and the
// About box's text. The program never includes this header.
#pragma once

#include <QString>

namespace platform {

// A warning box modal to the frame, with our own frame where Qt would draw one: a file dialog's
// refusal of a name, and a save or a print that failed.
void show_failure(const QString& caption, const QString& text);

// The About text as set_about_text left it, trailing blanks dropped, carriage returns kept.
QString about_text();

} // namespace platform

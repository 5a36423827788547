// The boxes inside the platform: beside the program's message_box, the box of a failure and the
// About box's text. The program never includes this header.
#pragma once

#include <QString>

namespace platform {

// A warning box modal to the frame, with our own frame where Qt would draw one: a file dialog's
// refusal of a name, and a save or a print that failed.
void show_failure(const QString& caption, const QString& text);

// A file's name as a box shows it, every character visible: a control character, which a box
// would show as nothing or as a break of the line, by its picture (␊ for a line feed, ␛ for an
// escape); any other character that shows as nothing or turns the text round (U+202E), by its
// number, as <U+202E>.
QString visible_name(const QString& name);

// The About text as set_about_text left it, trailing blanks dropped, carriage returns kept.
QString about_text();

} // namespace platform

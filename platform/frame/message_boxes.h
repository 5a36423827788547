// The boxes inside the platform: beside the program's message_box, the About box's text. The
// program never includes this header.
#pragma once

#include <QString>

namespace platform {

// The About text as set_about_text left it, trailing blanks dropped, carriage returns kept.
QString about_text();

} // namespace platform

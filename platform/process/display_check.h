// Whether a display that Qt will go to answers, asked before Qt goes there: Qt aborts, leaving a
// core file, when none of the displays it tries answers. The program never includes this header.
#pragma once

#include <string>

namespace platform {

// The one line to say, without its end of line, when none of the displays that Qt would try
// answers (a Wayland display, or the X display that DISPLAY names); empty when one does, or when
// Qt is sent to a platform that needs no display server (offscreen, say), which is Qt's business.
std::string unanswered_displays();

} // namespace platform

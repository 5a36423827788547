// Whether a display that Qt will go to answers, asked before Qt goes there: Qt aborts, leaving a
// core file, when none of the displays it tries answers, or when it has no plugin for the
// platform it is sent to. The program never includes this header.
#pragma once

#include <QByteArray>

#include <string>

namespace platform {

// What Qt's own options on the command line say of the window's display, read as Qt reads them:
// after one dash or two, with the value in the next argument. Empty where one is not given.
struct QtDisplayOptions {
    QByteArray platform;    // -platform: the platforms to try, as QT_QPA_PLATFORM lists them
    QByteArray plugin_path; // -platformpluginpath: a folder of platform plugins, before Qt's own
    QByteArray display;     // -display: the X display, in place of DISPLAY
};

QtDisplayOptions qt_display_options(int argc, char** argv);

// Whether anything names a display at all: a Wayland or X display, a Wayland session, or the
// platform that Qt is to use, on the command line or in the environment.
bool display_named(const QtDisplayOptions& options);

// The one line to say, without its end of line, when none of the platforms that Qt would try can
// be had: a Wayland display or the X display that does not answer, or a platform that Qt has no
// plugin for. Empty when one can, or when Qt is sent to a platform that needs no display server
// (offscreen, say), which is Qt's business.
std::string unanswered_displays(const QtDisplayOptions& options);

} // namespace platform

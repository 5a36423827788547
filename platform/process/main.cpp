// The process entry point: the window thread's start-up, then its message loop.
#include "platform/frame/frame.h"
#include "platform/process/command_line.h"
#include "platform/process/runtime.h"
#include "platform/window_services.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <optional>
#include <xcb/xcb.h>

namespace {

bool display_available(int argc, char** argv) {
    return platform::names_qt_platform(argc, argv) || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Whether Qt will go to the X server that DISPLAY names: it does unless told to use another
// platform, or a Wayland session is there to take it.
bool going_to_x_display(int argc, char** argv) {
    if (platform::names_qt_platform(argc, argv))
        return false;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return platform == "xcb" || platform.startsWith("xcb:");
    return !qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Qt aborts, leaving a core file, when the X server that DISPLAY names does not answer; the
// program asks the server first, so that it can say why it cannot start.
bool x_display_answers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// Qt hands window titles to Xlib in UTF-8 whatever the locale says, and Xlib reads them in the
// locale's character set to write the old-style window name (WM_NAME). Under a locale of another
// set (LANG=C) that name would come out garbled beside a right _NET_WM_NAME, so the characters
// are taken as UTF-8 here too, as Qt takes them; messages, numbers and dates keep the locale.
void read_characters_as_utf8() {
    const char* set = nl_langinfo(CODESET);
    if (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0)
        return;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        std::setlocale(LC_CTYPE, "C.utf8");
}

} // namespace

int main(int argc, char** argv) {
    // A picture, the help or the version needs no window, and a wrong command line opens none.
    if (const std::optional<int> status = platform::run_without_window(argc, argv))
        return *status;
    if (!display_available(argc, argv)) {
        std::fputs("dragon: no display to show the window on (DISPLAY is not set).\n"
                   "Start it from a desktop session, or under a virtual X server:\n"
                   "    xvfb-run -a -s '-screen 0 1920x1080x24' dragon\n",
                   stderr);
        return 1;
    }
    if (going_to_x_display(argc, argv) && !x_display_answers()) {
        std::fprintf(stderr,
                     "dragon: the X display \"%s\" named by DISPLAY does not answer, so there is "
                     "no screen to show the window on.\n",
                     qgetenv("DISPLAY").constData());
        return 1;
    }
    // 1. The application object; this thread becomes the window thread.
    QApplication& application = platform::create_application(argc, argv);
    read_characters_as_utf8();
    // 2. The program fills the empty menu bar; its answer (1, ready) is accepted and unused.
    menu_setup_hook();
    // 3. The frame, shown as the hook asked.
    platform::create_frame();
    platform::show_frame();
    // 4. The program thread, one step below normal priority.
    platform::start_program_thread(program_main);
    // 5. The message loop, until the frame closes.
    application.exec();
    platform::exit_process();
}

// The process entry point: the window thread's start-up, then its message loop.
#include "platform/frame/frame.h"
#include "platform/process/command_line.h"
#include "platform/process/display_check.h"
#include "platform/process/runtime.h"
#include "platform/window_services.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <optional>
#include <string>

namespace {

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
        platform::exit_process(*status);
    const platform::QtDisplayOptions qt_display = platform::qt_display_options(argc, argv);
    if (!platform::display_named(qt_display)) {
        std::fputs("dragon: no display to show the window on (DISPLAY is not set).\n"
                   "Start it from a desktop session, or under a virtual X server:\n"
                   "    xvfb-run -a -s '-screen 0 1920x1080x24' dragon\n",
                   stderr);
        return 1;
    }
    // Qt aborts, leaving a core file, when no display that it tries answers, or when it has no
    // plugin for the platform that it is sent to; the program asks first, with Qt's own options
    // from the command line, so that it can say why it cannot start.
    if (const std::string unanswered = platform::unanswered_displays(qt_display);
        !unanswered.empty()) {
        std::fprintf(stderr, "%s\n", unanswered.c_str());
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

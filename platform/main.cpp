// The process entry point: the window thread's start-up, then its message loop.
#include "platform/command_line.h"
#include "platform/frame.h"
#include "platform/runtime.h"
#include "platform/window_services.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

bool display_available(int argc, char** argv) {
    return platform::names_qt_platform(argc, argv) || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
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
    // 1. The application object; this thread becomes the window thread.
    QApplication& application = platform::create_application(argc, argv);
    // 2. The program fills the empty menu bar.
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

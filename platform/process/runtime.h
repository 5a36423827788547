// The platform's run time: the application object, the two threads and the one hand-over between
// them. Shared by the platform's modules, main() and the tests; the program never includes this
// header.
#pragma once

#include <functional>

class QApplication;
class QString;

namespace platform {

// Creates the application object on the calling thread, which becomes the window thread: the
// thread that owns every widget and never draws. Qt's own texts are Russian from then on, as
// load_toolkit_translation gives them from Qt's translation folder.
QApplication& create_application(int& argc, char** argv);

// Makes Qt's own texts (the buttons and labels of its file and print dialogs, the scroll bars'
// menu, the drawing window's system menu) Russian like the program's, whatever the system's
// locale says, from the translation files in the folder. Without them Qt's texts stay English:
// one line on stderr says so, and false is returned.
bool load_toolkit_translation(const QString& folder);

bool on_window_thread();

// Runs the work on the window thread and returns when it is done; the work may run a modal loop
// of its own there. From another thread the caller releases the surface first, so that the window
// thread can always read it meanwhile. Called on the window thread, it simply runs the work.
void call_on_window_thread(const std::function<void()>& work);

// Starts the program thread on the routine, one priority step below normal.
void start_program_thread(void (*routine)());

// Ends the process at once with status 0, wherever the program thread is.
[[noreturn]] void exit_process();

} // namespace platform

// The platform's own start-up and thread hand-over, shared by its modules, main() and the tests.
// Qt may appear here; the program never includes this header.
#pragma once

#include <functional>

class QApplication;
class QMainWindow;

namespace platform {

// Creates the application object on the calling thread, which becomes the window thread.
QApplication& create_application(int& argc, char** argv);

bool on_window_thread();

// Runs the work on the window thread and returns when it is done. Called on the window thread, it
// simply runs the work.
void call_on_window_thread(const std::function<void()>& work);

// The frame: built from the menus that menu_setup_hook appended, then shown. frame() is null until
// create_frame has run.
void create_frame();
void show_frame();
QMainWindow* frame();

// A drawing thread keeps the surface locked between its lines while nobody else asks for it. It
// lets go here before it waits for anything, so that the window thread can always take the lock.
void release_surface_hold();

// Starts the program thread on the routine, one priority step below normal.
void start_program_thread(void (*routine)());

// Ends the process at once with status 0, wherever the program thread is.
[[noreturn]] void exit_process();

} // namespace platform

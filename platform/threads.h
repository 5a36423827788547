// The two threads as every room of the platform meets them: which one is the window thread, the
// one hand-over that runs work there, and the end of the process. Implemented by the process room
// (process/runtime.cpp); the program never includes this header.
#pragma once

#include <functional>

namespace platform {

bool on_window_thread();

// Runs the work on the window thread and returns when it is done; the work may run a modal loop
// of its own there. From another thread the caller releases the surface first, so that the window
// thread can always read it meanwhile. Called on the window thread, it simply runs the work.
void call_on_window_thread(const std::function<void()>& work);

// Ends the process at once with the status, wherever the program thread is, and without the
// static destructors: after an allocation that failed under a memory limit, Qt's can wait for
// ever on a lock that it left taken.
[[noreturn]] void exit_process(int status = 0);

} // namespace platform

// The test process and its two threads: the environment it starts in, work on a thread of its own
// while this thread, the window thread, serves its events, and waits for a condition.
#pragma once

#include <functional>
#include <type_traits>

namespace harness {

// The offscreen platform unless another is asked for, and a runtime folder of our own unless one
// is given; before the application object is created. The tests' main() calls it.
void prepare_environment();

// Runs the work on a thread of its own, as the program thread would, while this thread (the
// window thread) keeps serving events; returns when the work is done. Only the program thread
// draws, so every drawing call of a test runs here.
void run_on_program_thread(const std::function<void()>& work);

// Runs the work on the window thread from whichever thread asks, and hands back its result.
template <typename Work>
auto on_window(Work work) -> decltype(work());

// Serves the window thread's events for the given time.
void process_events_for(int milliseconds);

// How long a wait lasts unless a test gives another time: long enough for the whole program
// under the thread sanitizer on a busy machine.
constexpr int wait_limit_milliseconds = 20000;

// Waits until the condition holds or the time runs out; returns whether it holds. The condition
// is looked at on the window thread: called there, the wait serves its events between looks;
// called from another thread, it hands each look to the window thread and sleeps between them.
bool wait_until(const std::function<bool()>& condition,
                int timeout_milliseconds = wait_limit_milliseconds);

// ---------------------------------------------------------------------------------------------

void run_on_window(const std::function<void()>& work);

template <typename Work>
auto on_window(Work work) -> decltype(work()) {
    if constexpr (std::is_void_v<decltype(work())>) {
        run_on_window(work);
    } else {
        decltype(work()) result{};
        run_on_window([&] { result = work(); });
        return result;
    }
}

} // namespace harness

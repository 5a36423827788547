// The surface lock: taking and releasing the surface for drawing, and for reading.
#include "platform/surface/surface_lock.h"

#include "platform/surface/drawing_pace.h"

#include <cassert>
#include <mutex>
#include <thread>

namespace platform {

constinit thread_local bool surface_taken = false;
std::atomic<int> readers_waiting{0};

namespace {

// A plain mutex, polled with try_lock where a reader has limited patience: the thread sanitizer
// of GCC 12 does not see a timed lock, and would no longer check the code around it.
std::mutex surface_mutex;

constexpr std::chrono::microseconds reader_poll_interval{20};

thread_local bool drawing_forbidden = false;

// How many read locks this thread has open; only the outermost one locks.
thread_local int reading_depth = 0;

// Releases the surface when a thread ends while it has the surface taken. Touched only by
// take_surface, so that a thread which never draws carries none of it.
struct ReleaseAtThreadExit {
    bool armed = false;
    ~ReleaseAtThreadExit() {
        if (armed)
            release_surface();
    }
};
thread_local ReleaseAtThreadExit release_at_thread_exit;

// The pace is no reader that the drawing thread waits for.
void wait_until_no_reader_waits() {
    for (int waiting = readers_waiting.load(std::memory_order_acquire);
         waiting % pace_as_reader != 0; waiting = readers_waiting.load(std::memory_order_acquire))
        readers_waiting.wait(waiting, std::memory_order_acquire);
}

// A reader that is through, or gives up, wakes a drawing thread that waits for the readers.
void stop_waiting() {
    readers_waiting.fetch_sub(1, std::memory_order_release);
    readers_waiting.notify_all();
}

// The drawing thread waits for the readers before it takes the surface again, so polling loses
// no turn to it.
bool lock_for_reading(std::chrono::microseconds patience) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = patience == SurfaceReadLock::as_long_as_it_takes
                                           ? Clock::time_point::max()
                                           : Clock::now() + patience;
    while (!surface_mutex.try_lock()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(reader_poll_interval);
    }
    return true;
}

} // namespace

void take_surface() {
    assert(!drawing_forbidden && "only the program thread draws");
    assert(reading_depth == 0 && "drawing while this thread reads the surface");
    keep_pace();
    // Not ahead of the readers that wait.
    wait_until_no_reader_waits();
    surface_mutex.lock();
    surface_taken = true;
    release_at_thread_exit.armed = true;
}

void release_surface() {
    end_paced_picture();
    release_surface_after_line();
}

void release_surface_after_line() {
    if (!surface_taken)
        return;
    surface_taken = false;
    surface_mutex.unlock();
}

void forbid_drawing_on_this_thread() {
    drawing_forbidden = true;
}

SurfaceReadLock::SurfaceReadLock(std::chrono::microseconds patience) {
    if (reading_depth == 0) {
        // A drawing thread that reads releases the surface first, or it would wait for itself.
        release_surface();
        readers_waiting.fetch_add(1, std::memory_order_relaxed);
        if (!lock_for_reading(patience)) {
            stop_waiting();
            return;
        }
    }
    ++reading_depth;
    taken_ = true;
}

SurfaceReadLock::~SurfaceReadLock() {
    if (!taken_ || --reading_depth > 0)
        return;
    surface_mutex.unlock();
    stop_waiting();
}

} // namespace platform

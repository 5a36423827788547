// The pace of a slow drawing: the drawing thread's count of its lines since the picture began,
// and the wait for the next one, which looks often whether the drawing has stopped.
#include "platform/surface/drawing_pace.h"

#include "platform/surface/surface_lock.h"
#include "platform/window_services.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::nanoseconds whole_drawing = std::chrono::seconds(10);
constexpr std::chrono::nanoseconds longest_edge = std::chrono::milliseconds(500);

// How long a wait sleeps before it looks again whether the drawing has stopped or the pace gone:
// a small part of a frame of the screen.
constexpr std::chrono::nanoseconds stop_look_interval = std::chrono::milliseconds(1);

// Counts the times the pace has been turned on, so that a drawing counts its lines afresh from
// the moment it is turned on again.
std::atomic<int> pace_turned_on{0};

// The lines of the picture under way, the drawing thread's own.
struct PacedPicture {
    std::int64_t edge_count = 0; // 0: no picture is counted
    int pace_turn = 0;           // the turn of the pace that the count began under
    bool counting = false;       // whether a first paced line has been drawn
    Clock::time_point first_line;
    std::int64_t next_line = 0; // the number of the next line after the first
};
thread_local PacedPicture picture;

bool pace_is_on() {
    return readers_waiting.load(std::memory_order_relaxed) >= pace_as_reader;
}

// The line now drawn is the first that the pace counts.
void count_from_now() {
    picture.counting = true;
    picture.pace_turn = pace_turned_on.load(std::memory_order_relaxed);
    picture.first_line = Clock::now();
    picture.next_line = 1;
}

// Sleeps until the time, a little at a time; false when the drawing stopped or the pace went off
// meanwhile.
bool sleep_until_due(Clock::time_point due) {
    for (Clock::time_point now = Clock::now(); now < due; now = Clock::now()) {
        if (edges_of_drawing_under_way() == 0 || !pace_is_on())
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(due - now, stop_look_interval));
    }
    return true;
}

} // namespace

void set_slow_drawing(bool slow) {
    static bool slow_now = false; // the window thread's
    if (slow == slow_now)
        return;
    slow_now = slow;
    if (slow) {
        pace_turned_on.fetch_add(1, std::memory_order_relaxed);
        readers_waiting.fetch_add(pace_as_reader, std::memory_order_relaxed);
        return;
    }
    // A drawing thread that waits for the readers may go on.
    readers_waiting.fetch_sub(pace_as_reader, std::memory_order_release);
    readers_waiting.notify_all();
}

void begin_paced_picture() {
    picture = PacedPicture{};
    picture.edge_count = edges_of_drawing_under_way();
    if (picture.edge_count > 0 && pace_is_on())
        count_from_now();
}

void keep_pace() {
    if (picture.edge_count == 0 || !pace_is_on())
        return;
    if (!picture.counting || picture.pace_turn != pace_turned_on.load(std::memory_order_relaxed)) {
        count_from_now();
        return;
    }
    const Clock::time_point due =
        picture.first_line + line_due_after(picture.next_line++, picture.edge_count);
    if (!sleep_until_due(due) && edges_of_drawing_under_way() == 0)
        picture.edge_count = 0; // stopped: the last line comes at once, and nothing after it waits
}

void end_paced_picture() {
    picture.edge_count = 0;
}

std::chrono::nanoseconds line_due_after(std::int64_t line, std::int64_t edge_count) {
    return std::min(whole_drawing * line / std::max<std::int64_t>(edge_count, 1),
                    longest_edge * line);
}

} // namespace platform

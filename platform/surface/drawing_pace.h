// The pace of a slow drawing: while "Рисовать медленно" is on, a drawing takes about ten seconds
// whatever its number of edges, and no edge longer than half a second, so that the user can
// watch the curve grow and stop it in time.
//
// The drawing calls keep their pace without a test of their own. While the pace is on it counts
// as one more reader of the surface (surface_lock.h), so that the drawing thread releases the
// surface after every line and takes it again before its next drawing call; there, between two
// lines, it waits until the next one is due. With the pace off the drawing calls run as fast as
// ever. No Qt here.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Turns the pace on or off, for a drawing under way too. Window thread.
void set_slow_drawing(bool slow);

// The rest is for the thread that draws, which alone keeps the pace's count of its lines.

// A new picture begins on the surface (it was cleared): its lines are counted from here, to the
// number of edges of the drawing under way (edges_of_drawing_under_way, from the program).
void begin_paced_picture();

// Before the surface is taken again after a line: while the pace is on, waits until the next
// line is due. The wait ends at once when the drawing stops, or the pace is turned off.
void keep_pace();

// The thread leaves its drawing for something else (a call to the window thread, a sleep): its
// lines are no longer counted, until the next picture begins.
void end_paced_picture();

// How long after the first paced line the line of the number is due, for a drawing of the
// number of edges: an even share of ten seconds each, and at most half a second.
std::chrono::nanoseconds line_due_after(std::int64_t line, std::int64_t edge_count);

} // namespace platform

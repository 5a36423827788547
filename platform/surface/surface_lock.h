// The surface lock: the one mutex that the drawing thread shares with the window thread's readers
// (repaints, save, print, full screen).
//
// The drawing thread takes the surface at its first drawing call and keeps it between calls, so
// that a line costs no locking. When a reader waits, the drawing thread releases the surface after
// its next line and, before it takes the surface again, waits for the readers to be through. It
// also releases the surface before it waits for anything else (a call carried to the window
// thread, a sleep), so that a reader never waits for more than one line of a thread that runs.
// No Qt here: the drawing calls that the program inlines use it.
#pragma once

#include <atomic>
#include <chrono>

namespace platform {

// Whether this thread has the surface taken for drawing.
//
// Qt has us build position-independent code, whose default thread-local access is a call. The
// platform is a static library linked into executables only, so the linker knows where in each
// thread's block this lies: the test is one instruction and keeps no register for the address. A
// shared library built from it would fail to link rather than go wrong.
[[gnu::tls_model("local-exec")]] extern thread_local constinit bool surface_taken;

// How many readers wait for the surface or have it, and the pace of a slow drawing as one reader
// more, counted as pace_as_reader (drawing_pace.h). Not zero: the drawing thread releases the
// surface after its next line.
extern std::atomic<int> readers_waiting;

// The pace's part of readers_waiting: more than there are ever readers at once.
constexpr int pace_as_reader = 1 << 20;

// Takes the surface for drawing on this thread: keeps the pace of a slow drawing, waits until the
// readers are through, then locks. A thread that ends while it has the surface releases it on its
// way out. Only the program thread draws; the window thread taking it is a programming error.
void take_surface();

// Releases the surface if this thread has it taken for drawing, as it leaves its drawing for
// something else: a slow drawing's pace counts its lines afresh at the next picture.
void release_surface();

// Releases the surface after a line, for the readers and the pace, while the drawing goes on.
void release_surface_after_line();

// What every drawing call does first.
inline void take_surface_unless_taken() {
    if (!surface_taken) [[unlikely]]
        take_surface();
}

// Marks the calling thread, the window thread, as one that must never draw.
void forbid_drawing_on_this_thread();

// The surface taken for reading while this lives. A thread may take it again while it has it (a
// repaint tells the full-screen view of its changes while it reads); only the outermost lock
// waits and releases.
class SurfaceReadLock {
public:
    static constexpr std::chrono::microseconds as_long_as_it_takes =
        std::chrono::microseconds::max();

    // Waits as long as it takes: for save, print and full screen, which must have the pixels.
    SurfaceReadLock() : SurfaceReadLock(as_long_as_it_takes) {}
    // Waits at most the patience, and may then have nothing (see taken). For the repaints, which
    // must not hang the window thread on a drawing thread that the system keeps off its CPU while
    // it has the surface; they show the pixels a little later instead.
    explicit SurfaceReadLock(std::chrono::microseconds patience);
    ~SurfaceReadLock();
    SurfaceReadLock(const SurfaceReadLock&) = delete;
    SurfaceReadLock& operator=(const SurfaceReadLock&) = delete;

    bool taken() const { return taken_; }

private:
    bool taken_ = false;
};

} // namespace platform

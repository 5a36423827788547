// The drawing surface inside the platform: reading its pixels on the window thread, the drawing
// window that shows it, and the news of changed pixels. The program never includes this header.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <chrono>

class QImage;
class QWidget;

namespace platform {

// Holds the surface for reading on the window thread while it lives. A drawing thread that keeps
// the surface between its lines lets go as soon as a reader asks, so taking this waits for one
// line of a thread that runs. Keep it short: copy what you need, then let it go.
class SurfaceReadLock {
public:
    // Waits as long as it takes.
    SurfaceReadLock();
    // Waits at most the patience, and may then hold nothing (see held). For the repaints, which
    // must not hang the window thread on a drawing thread that the system keeps off its CPU while
    // it keeps the surface; they show the pixels a little later instead.
    explicit SurfaceReadLock(std::chrono::microseconds patience);
    ~SurfaceReadLock();
    SurfaceReadLock(const SurfaceReadLock&) = delete;
    SurfaceReadLock& operator=(const SurfaceReadLock&) = delete;

    bool held() const { return held_; }

    // The whole surface, Format_RGB32; a null image before configure_window. Only while held.
    const QImage& image() const;

private:
    bool held_ = true;
};

// Tells the window thread about new pixels. The repaint timer (about 60 Hz) emits changed() with
// the part of the surface that was drawn on since its last round, in surface pixels; a new
// surface (configure_window) is announced whole. Emitted on the window thread only.
class SurfaceNotifier : public QObject {
    Q_OBJECT
signals:
    void changed(const QRect& area);
};
SurfaceNotifier& surface_notifier();

// The widget shown in the drawing window's MDI child: the scroll area over the surface. Null
// before open_graphics_window.
QWidget* drawing_window_widget();

// The widget inside that scroll area that paints the surface. Null before open_graphics_window.
QWidget* surface_widget();

// Repaints now whatever the timer would repaint at its next round, and emits changed() for it.
// Window thread only; tests use it instead of waiting for the timer.
void flush_surface_changes();

// The About text as set_about_text left it, trailing blanks dropped, carriage returns kept.
QString about_text();

// ---------------------------------------------------------------------------------------------
// Set up by the frame, on the window thread.

// The widget that paints the surface, for the drawing window's scroll area. The first call also
// starts the repaint timer.
QWidget* create_surface_widget();

// Replaces the surface with a black one of exactly the size and resizes its widget. A size that
// cannot be had (not positive, or too large to allocate) keeps the surface as it was: false.
bool resize_surface(int width, int height);

// ---------------------------------------------------------------------------------------------
// For tests: the frame (created and shown if there is none yet) with the drawing window of unit
// 10 open, maximised, and a black surface of the size, as start-up leaves it.
void open_drawing_window(int width, int height);

} // namespace platform

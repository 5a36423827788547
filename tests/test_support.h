// Helpers for tests that drive the real platform layer on the offscreen platform.
#pragma once

#include <QRect>
#include <QRgb>
#include <QString>
#include <QStyle>

#include <cstdint>
#include <functional>
#include <ostream>

class QApplication;
class QImage;
class QScrollBar;
class QWidget;

// Texts, rectangles, sizes and points in a failed check, as a reader would write them.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << "(" << rect.x() << ", " << rect.y() << ") " << rect.width() << " x " << rect.height();
}
inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << " x " << size.height();
}
inline void PrintTo(const QPoint& point, std::ostream* out) {
    *out << "(" << point.x() << ", " << point.y() << ")";
}

namespace test_support {

// The offscreen platform unless another is asked for, and a runtime folder of our own unless one
// is given; before the application object is created.
void prepare_environment();

// Runs the work on a thread of its own, as the program thread would, while this thread (the
// window thread) keeps serving events; returns when the work is done. Only the program thread
// draws, so every drawing call of a test runs here.
void run_on_program_thread(const std::function<void()>& work);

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

// The modal dialog or message box that is shown now, waiting up to the timeout for one; null if
// none came. From any thread, as wait_until.
QWidget* wait_for_modal(int timeout_milliseconds = wait_limit_milliseconds);

// Acts on the next modal window once it is shown: runs the script on it, then, if the script left
// it open (a failed check, or on purpose), the closer, so that no test is left waiting. Call it
// just before the code that runs the modal window, on this thread or from another one.
void act_on_next_modal(std::function<void(QWidget*)> script,
                       std::function<void(QWidget*)> close_if_open);

// The widget of the control with the given id in a dialog of the dialog services.
QWidget* dialog_control(QWidget* dialog, int control_id);

// A place in a dialog, in dialog units: left, top, width and height.
struct DialogPlace {
    int x, y, width, height;
};

// The place in pixels, worked out here on our own from the dialog font (DejaVu Sans at 8 points):
// a dialog unit is a quarter of the font's average character width across, taken as the mean
// advance of the 52 Latin letters rounded to a whole pixel, and an eighth of its character height
// down. Each edge is rounded on its own, so that places that meet in units meet in pixels.
QRect dialog_units_in_pixels(const DialogPlace& place);

// Where a control of a dialog stands, in the dialog's own pixels.
QRect place_in_dialog(QWidget* dialog, QWidget* control);

// Where a part of a scroll bar (an arrow, the trough on either side, the thumb) stands now.
QRect scroll_bar_part(QScrollBar* bar, QStyle::SubControl part);

// What a benchmark's main() does before it measures: the environment, the application object,
// the program's menus, and the frame with its drawing window over a surface of the size.
QApplication& start_frame_with_surface(int& argc, char** argv, int width, int height);

// The frame (created and shown if there is none yet) with the drawing window of unit 10 open,
// maximised, and a black surface of the size, as start-up leaves it. Window thread.
void open_drawing_window(int width, int height);

// Gives the active drawing window a surface of the size, as start-up configures it; false if the
// platform refused.
bool configure_surface(int width, int height);

// A copy of the whole surface, taken under the surface lock on this thread, whichever it is.
QImage surface_copy();

// The colour of one pixel of the surface now; from any thread.
QRgb surface_pixel(int x, int y);

// A file size limit while it lives: every write past it fails, as on a full disk, and root is
// bound by it too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uint64_t old_limit_ = 0;
    void (*old_handler_)(int) = nullptr;
};

} // namespace test_support

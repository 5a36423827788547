// The drawing surface: one image that the drawing calls write on their own thread, the lock that
// they share with the window thread's readers, and the timer that repaints what changed.
#include "platform/surface.h"

#include "platform/runtime.h"
#include "platform/window_services.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

// The largest surface we hand out: 1 GiB of pixels. Anything larger is refused rather than left
// to the allocator, which would grant it lazily and then stall on the first clear.
constexpr std::int64_t largest_surface_pixels = std::int64_t{1} << 28;

constexpr int repaint_interval_ms = 16;

// How long a repaint waits for the surface. A drawing thread that runs lets go within a line; one
// that the system keeps off its CPU while it keeps the surface may not run again for a second on
// a busy machine, and the window thread must not hang on it that long. The repaint then shows the
// pixels at a later round instead.
constexpr std::chrono::microseconds repaint_patience{4000};
constexpr std::chrono::microseconds reader_poll_interval{20};

using platform::drawing::Hold;
using platform::drawing::hold;
using platform::drawing::readers_waiting;
using platform::drawing::surface;
using platform::drawing::surface_kept;

// Guards the image and everything in platform::drawing::surface.
std::mutex surface_mutex;
QImage surface_image;
colour_value background_colour = 0;
std::uint32_t background_pixel = 0xff000000;

// How deeply this thread is inside SurfaceReadLocks; a nested one takes nothing.
thread_local int read_depth = 0;

class SurfaceWidget;
SurfaceWidget* the_surface_widget = nullptr;

// A thread that ends while it keeps the surface gives it back on its way out.
struct HoldReleaser {
    ~HoldReleaser() { platform::release_surface_hold(); }
};

// Drawing writes through a raw pointer, behind QImage's sharing. A reader may have kept a shallow
// copy of the image; give the drawing its own pixels again before the next write.
void own_the_pixels() {
    if (surface_image.isNull() || surface_image.isDetached())
        return;
    surface_image.detach();
    surface.pixels = reinterpret_cast<std::uint32_t*>(surface_image.bits());
}

// A reader asks a drawing thread that keeps the surface to let go. A window thread that has been
// drawing lets go of its own hold first.
void start_waiting_for_the_surface() {
    platform::release_surface_hold();
    readers_waiting.fetch_add(1, std::memory_order_relaxed);
}

// A reader that is through, or gives up, wakes a drawing thread that waits for the readers.
void stop_waiting_for_the_surface() {
    readers_waiting.fetch_sub(1, std::memory_order_release);
    readers_waiting.notify_all();
}

void take_surface_slowly() {
    assert(read_depth == 0 && "drawing while this thread reads the surface");
    platform::release_surface_hold();
    // Wait until every reader is through, so that we do not barge back in ahead of them.
    for (int waiting = readers_waiting.load(std::memory_order_acquire); waiting != 0;
         waiting = readers_waiting.load(std::memory_order_acquire))
        readers_waiting.wait(waiting, std::memory_order_acquire);
    surface_mutex.lock();
    hold = platform::on_window_thread() ? Hold::for_one_call : Hold::between_calls;
    thread_local HoldReleaser releaser;
    (void)releaser;
    own_the_pixels();
}

// Holds the surface through one drawing call: takes it unless this thread keeps it and no reader
// waits, and on the window thread gives it back at the end of the call.
class SurfaceTaken {
public:
    SurfaceTaken() {
        if (!surface_kept() || readers_waiting.load(std::memory_order_relaxed) != 0)
            take_surface_slowly();
    }
    ~SurfaceTaken() {
        if (hold == Hold::for_one_call)
            platform::release_surface_hold();
    }
    SurfaceTaken(const SurfaceTaken&) = delete;
    SurfaceTaken& operator=(const SurfaceTaken&) = delete;
};

// Grows the dirty area to hold the rectangle, which lies on the surface: the area never leaves
// the surface, so that a line inside it needs no clipping.
void mark_dirty(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    surface.dirty_left = std::min(surface.dirty_left, left);
    surface.dirty_top = std::min(surface.dirty_top, top);
    surface.dirty_right = std::max(surface.dirty_right, right);
    surface.dirty_bottom = std::max(surface.dirty_bottom, bottom);
}

void mark_all_dirty() {
    surface.dirty_left = 0;
    surface.dirty_top = 0;
    surface.dirty_right = surface.width - 1;
    surface.dirty_bottom = surface.height - 1;
}

QRect take_dirty_area() {
    QRect area;
    if (surface.dirty_left <= surface.dirty_right && surface.dirty_top <= surface.dirty_bottom)
        area = QRect(QPoint(surface.dirty_left, surface.dirty_top),
                     QPoint(surface.dirty_right, surface.dirty_bottom));
    surface.dirty_left = surface.width;
    surface.dirty_top = surface.height;
    surface.dirty_right = -1;
    surface.dirty_bottom = -1;
    return area;
}

using wide = __int128;

wide floor_divide(wide numerator, wide denominator) {
    wide quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0)))
        --quotient;
    return quotient;
}

wide ceil_divide(wide numerator, wide denominator) {
    return -floor_divide(-numerator, denominator);
}

// The steps i (0 to last) at which start + direction * i lies in [0, limit).
void clip_steps(std::int64_t start, int direction, std::int64_t limit, std::int64_t& first,
                std::int64_t& last) {
    if (direction > 0) {
        first = std::max(first, -start);
        last = std::min(last, limit - 1 - start);
    } else {
        first = std::max(first, start - (limit - 1));
        last = std::min(last, start);
    }
}

} // namespace

namespace platform::drawing {

Surface surface;
constinit thread_local Hold hold = Hold::none;
std::atomic<int> readers_waiting{0};

void let_readers_in() {
    platform::release_surface_hold();
}

} // namespace platform::drawing

namespace {

// A line along an axis, cut to the surface. An empty surface clips every line away before it
// touches a pixel.
void draw_clipped_axis_line(std::int32_t from_x, std::int32_t from_y, std::int32_t x,
                            std::int32_t y) {
    const auto [low_x, high_x] = platform::drawing::ordered(from_x, x);
    const auto [low_y, high_y] = platform::drawing::ordered(from_y, y);
    const std::int32_t left = std::max(low_x, 0);
    const std::int32_t right = std::min(high_x, surface.width - 1);
    const std::int32_t top = std::max(low_y, 0);
    const std::int32_t bottom = std::min(high_y, surface.height - 1);
    if (left > right || top > bottom)
        return;
    if (top == bottom)
        platform::drawing::fill_between(surface.pixels + top * surface.stride, left, right, 1);
    else
        platform::drawing::fill_between(surface.pixels + left, top, bottom, surface.stride);
    mark_dirty(left, top, right, bottom);
}

// Any other line: at step i along the major axis (0 to major) the minor axis has moved
// floor((2 i minor + major) / (2 major)) pixels, rounded as the classic integer line rounds.
// Only the steps that land on the surface are walked, so far ends cost nothing.
void draw_slanted_line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    const std::int64_t dx = std::int64_t{x1} - x0;
    const std::int64_t dy = std::int64_t{y1} - y0;
    const bool x_major = std::abs(dx) >= std::abs(dy);
    const std::int64_t major = x_major ? std::abs(dx) : std::abs(dy);
    const std::int64_t minor = x_major ? std::abs(dy) : std::abs(dx);
    const int major_step = (x_major ? dx : dy) > 0 ? 1 : -1;
    const int minor_step = (x_major ? dy : dx) > 0 ? 1 : -1;
    const std::int64_t major_start = x_major ? x0 : y0;
    const std::int64_t minor_start = x_major ? y0 : x0;
    const std::int64_t major_limit = x_major ? surface.width : surface.height;
    const std::int64_t minor_limit = x_major ? surface.height : surface.width;

    std::int64_t first = 0;
    std::int64_t last = major;
    clip_steps(major_start, major_step, major_limit, first, last);
    // The minor offsets that land on the surface, then the steps that give them.
    std::int64_t lowest = 0;
    std::int64_t highest = minor;
    clip_steps(minor_start, minor_step, minor_limit, lowest, highest);
    if (first > last || lowest > highest)
        return;
    const wide twice_major = wide{2} * major;
    const wide twice_minor = wide{2} * minor;
    first = std::max<std::int64_t>(
        first, static_cast<std::int64_t>(ceil_divide(twice_major * lowest - major, twice_minor)));
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(floor_divide(
                                            twice_major * (highest + 1) - major - 1, twice_minor)));
    if (first > last)
        return;

    const wide numerator = twice_minor * first + major;
    std::int64_t offset = static_cast<std::int64_t>(numerator / twice_major);
    std::int64_t remainder = static_cast<std::int64_t>(numerator % twice_major);
    const std::int64_t remainder_step = 2 * minor;
    const std::int64_t remainder_limit = 2 * major;
    const std::ptrdiff_t major_stride = x_major ? 1 : surface.stride;
    const std::ptrdiff_t minor_stride = x_major ? surface.stride : 1;
    const std::int64_t first_major = major_start + major_step * first;
    const std::int64_t first_minor = minor_start + minor_step * offset;
    std::uint32_t* pixel = surface.pixels + first_major * major_stride + first_minor * minor_stride;
    for (std::int64_t step = first; step <= last; ++step) {
        *pixel = surface.pen_pixel;
        pixel += major_step * major_stride;
        remainder += remainder_step;
        if (remainder >= remainder_limit) {
            remainder -= remainder_limit;
            ++offset;
            pixel += minor_step * minor_stride;
        }
    }
    const std::int64_t last_major = major_start + major_step * last;
    const std::int64_t last_offset =
        static_cast<std::int64_t>((twice_minor * last + major) / twice_major);
    const std::int64_t last_minor = minor_start + minor_step * last_offset;
    const std::int64_t xa = x_major ? first_major : first_minor;
    const std::int64_t ya = x_major ? first_minor : first_major;
    const std::int64_t xb = x_major ? last_major : last_minor;
    const std::int64_t yb = x_major ? last_minor : last_major;
    mark_dirty(
        static_cast<std::int32_t>(std::min(xa, xb)), static_cast<std::int32_t>(std::min(ya, yb)),
        static_cast<std::int32_t>(std::max(xa, xb)), static_cast<std::int32_t>(std::max(ya, yb)));
}

} // namespace

namespace platform::drawing {

void draw_clipped_line(std::int32_t from_x, std::int32_t from_y, std::int32_t x, std::int32_t y) {
    if (from_x == x || from_y == y)
        draw_clipped_axis_line(from_x, from_y, x, y);
    else
        draw_slanted_line(from_x, from_y, x, y);
}

colour_value set_pen_colour_slowly(colour_value colour) {
    const SurfaceTaken taken;
    return exchange_pen_colour(colour);
}

void move_pen_slowly(std::int32_t x, std::int32_t y) {
    const SurfaceTaken taken;
    surface.pen_x = x;
    surface.pen_y = y;
}

void draw_line_slowly(std::int32_t x, std::int32_t y) {
    const SurfaceTaken taken;
    draw_line(x, y);
}

} // namespace platform::drawing

namespace {

class SurfaceWidget : public QWidget {
public:
    SurfaceWidget() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
    }

    // Asks again for the parts that a paint could not have.
    void repaint_unpainted() {
        if (unpainted_.isEmpty())
            return;
        update(unpainted_);
        unpainted_ = QRegion();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Copy the exposed part under the lock and paint it after letting go, so that a drawing
        // thread waits only for the copy. A part that cannot be had now is painted at the next
        // round of the repaint timer.
        QImage part;
        {
            platform::SurfaceReadLock lock(repaint_patience);
            if (!lock.held()) {
                unpainted_ += event->rect();
                return;
            }
            part = lock.image().copy(event->rect());
        }
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::black);
        if (!part.isNull())
            painter.drawImage(event->rect().topLeft(), part);
    }

private:
    QRegion unpainted_;
};

// With the surface held: schedules a repaint of what changed and of what a paint could not have,
// and tells of the changes. The listeners copy what they need under the same hold.
void repaint_changes() {
    if (the_surface_widget != nullptr)
        the_surface_widget->repaint_unpainted();
    const QRect changed = take_dirty_area();
    if (changed.isEmpty())
        return;
    if (the_surface_widget != nullptr)
        the_surface_widget->update(changed);
    emit platform::surface_notifier().changed(changed);
}

void repaint_round() {
    const platform::SurfaceReadLock lock(repaint_patience);
    if (lock.held())
        repaint_changes();
}

} // namespace

namespace platform {

SurfaceReadLock::SurfaceReadLock() {
    if (read_depth++ > 0)
        return;
    start_waiting_for_the_surface();
    surface_mutex.lock();
}

SurfaceReadLock::SurfaceReadLock(std::chrono::microseconds patience) {
    if (read_depth > 0) {
        ++read_depth;
        return;
    }
    start_waiting_for_the_surface();
    // The drawing thread waits for the readers before it takes the surface again, so polling
    // loses no turn to it.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!surface_mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            held_ = false;
            stop_waiting_for_the_surface();
            return;
        }
        std::this_thread::sleep_for(reader_poll_interval);
    }
    ++read_depth;
}

SurfaceReadLock::~SurfaceReadLock() {
    if (!held_ || --read_depth > 0)
        return;
    surface_mutex.unlock();
    stop_waiting_for_the_surface();
}

const QImage& SurfaceReadLock::image() const {
    assert(held_ && "reading the surface without holding it");
    return surface_image;
}

SurfaceNotifier& surface_notifier() {
    static SurfaceNotifier* notifier = new SurfaceNotifier;
    return *notifier;
}

void release_surface_hold() {
    if (hold == Hold::none)
        return;
    hold = Hold::none;
    surface_mutex.unlock();
}

QWidget* create_surface_widget() {
    assert(on_window_thread() && "widgets live on the window thread");
    auto* widget = new SurfaceWidget;
    {
        SurfaceReadLock lock;
        widget->setFixedSize(surface.width, surface.height);
    }
    QObject::connect(widget, &QObject::destroyed, [widget] {
        if (the_surface_widget == widget)
            the_surface_widget = nullptr;
    });
    the_surface_widget = widget;
    static QTimer* repaint_timer = nullptr;
    if (repaint_timer == nullptr) {
        repaint_timer = new QTimer;
        QObject::connect(repaint_timer, &QTimer::timeout, repaint_round);
        repaint_timer->start(repaint_interval_ms);
    }
    return widget;
}

QWidget* surface_widget() {
    return the_surface_widget;
}

bool resize_surface(int width, int height) {
    assert(on_window_thread() && "the surface widget lives on the window thread");
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > largest_surface_pixels)
        return false;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    image.fill(0xff000000u);
    {
        SurfaceReadLock lock;
        surface_image = std::move(image);
        surface.pixels = reinterpret_cast<std::uint32_t*>(surface_image.bits());
        surface.stride = surface_image.bytesPerLine() / 4;
        surface.width = width;
        surface.height = height;
        take_dirty_area();
    }
    if (the_surface_widget != nullptr) {
        the_surface_widget->setFixedSize(width, height);
        the_surface_widget->update();
    }
    emit surface_notifier().changed(QRect(0, 0, width, height));
    return true;
}

void flush_surface_changes() {
    const SurfaceReadLock lock;
    repaint_changes();
}

} // namespace platform

colour_value rgb(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return (red & 0xff) + 256 * (green & 0xff) + 65536 * (blue & 0xff);
}

colour_value set_background_colour(colour_value colour) {
    const SurfaceTaken taken;
    const colour_value old = background_colour;
    background_colour = colour;
    background_pixel = platform::drawing::pixel_of(colour);
    return old;
}

bool clear_window(std::int32_t) {
    const SurfaceTaken taken;
    if (surface.pixels == nullptr)
        return false;
    // Whoever draws owns the pixels (see own_the_pixels), so the fill writes them in place.
    assert(surface_image.isDetached() && "drawing on pixels that a reader shares");
    surface_image.fill(background_pixel);
    mark_all_dirty();
    return true;
}

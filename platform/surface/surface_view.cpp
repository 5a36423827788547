// The surface and its view: the pixels that the drawing calls write, the drawing calls that are
// not inline, the widget that paints the pixels and the timer that repaints what changed.
#include "platform/surface/surface_view.h"

#include "platform/surface/line_raster.h"
#include "platform/surface/surface_lock.h"
#include "platform/test_access.h"
#include "platform/threads.h"
#include "platform/window_services.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QTransform>
#include <QWidget>
#include <QtMath>

#include <cassert>
#include <cstdint>
#include <memory>
#include <new>

namespace platform {

Raster drawing_surface;

namespace {

// The largest surface we hand out: 1 GiB of pixels. Anything larger is refused rather than left
// to the allocator, which would grant it lazily and then stall on the first clear.
constexpr std::int64_t largest_surface_pixels = std::int64_t{1} << 28;

constexpr int repaint_interval_ms = 16;

// How long a repaint waits for the surface. A drawing thread that runs releases it within a line;
// one that the system keeps off its CPU while it has the surface may not run again for a second
// on a busy machine, and the window thread must not hang on it that long. The repaint then shows
// the pixels at a later round instead.
constexpr std::chrono::microseconds repaint_patience{4000};

// Under the surface lock, with drawing_surface.
std::unique_ptr<std::uint32_t[]> surface_pixels;
colour_value background_colour = 0;

class SurfaceWidget;
SurfaceWidget* the_surface_widget = nullptr;

QRect as_rect(const Area& area) {
    if (area.empty())
        return {};
    return QRect(QPoint(area.left, area.top), QPoint(area.right, area.bottom));
}

// The widget shows the surface one surface pixel to one pixel of the screen, whatever the scale
// of the desktop: a picture of 1-pixel lines scaled by 1.5 would show some lines one pixel wide
// and some two, and at 2 every line twice as thick. So the widget is the surface's size in the
// screen's own pixels, and it paints in them; the scroll bars, the wheel and a drag follow that
// size, while the frame, its menus and the dialogs scale with the desktop.
class SurfaceWidget : public QWidget {
public:
    SurfaceWidget() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
    }

    // Takes the size of the surface in the screen's pixels, for a new surface or a new scale.
    void fit(QSize surface) {
        surface_ = surface;
        const qreal ratio = devicePixelRatioF();
        const QSize size(qCeil(surface.width() / ratio), qCeil(surface.height() / ratio));
        if (size != this->size() || minimumSize() != size)
            setFixedSize(size);
        fitted_ratio_ = ratio;
    }

    // Asks for a repaint of a part of the surface, given in surface pixels.
    void update_surface_part(const QRect& part) {
        const qreal ratio = devicePixelRatioF();
        update(
            QRectF(part.x() / ratio, part.y() / ratio, part.width() / ratio, part.height() / ratio)
                .toAlignedRect()
                .adjusted(-1, -1, 1, 1));
    }

    // Asks again for the parts that a paint could not have.
    void repaint_unpainted() {
        if (unpainted_.isEmpty())
            return;
        update(unpainted_);
        unpainted_ = QRegion();
    }

protected:
    // A window moved to a screen of another scale brings a new one.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ScreenChangeInternal && devicePixelRatioF() != fitted_ratio_)
            fit(surface_);
        return QWidget::event(event);
    }

    // Copies the exposed part under the lock and paints it after releasing the lock, so that a
    // drawing thread waits only for the copy. A part that cannot be had now is painted at the
    // next round of the repaint timer. The painter works in the screen's own pixels.
    void paintEvent(QPaintEvent* event) override {
        const qreal ratio = devicePixelRatioF();
        const QRect exposed = QRectF(event->rect().x() * ratio, event->rect().y() * ratio,
                                     event->rect().width() * ratio, event->rect().height() * ratio)
                                  .toAlignedRect();
        QImage part;
        QRect shown;
        {
            const SurfaceReadLock lock(repaint_patience);
            if (!lock.taken()) {
                unpainted_ += event->rect();
                return;
            }
            shown = exposed & QRect(QPoint(0, 0), surface_size(lock));
            if (!shown.isEmpty())
                part = copy_surface(lock, shown);
        }
        QPainter painter(this);
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        painter.fillRect(exposed, Qt::black);
        if (!part.isNull())
            painter.drawImage(shown.topLeft(), part);
    }

private:
    QSize surface_;
    qreal fitted_ratio_ = 1;
    QRegion unpainted_;
};

// With the surface taken for reading: schedules a repaint of what changed and of what a paint
// could not have, and tells of the changes.
void repaint_changes() {
    if (the_surface_widget != nullptr)
        the_surface_widget->repaint_unpainted();
    const QRect changed = as_rect(take_changed_area(drawing_surface));
    if (changed.isEmpty())
        return;
    if (the_surface_widget != nullptr)
        the_surface_widget->update_surface_part(changed);
    emit surface_notifier().changed(changed);
}

void repaint_round() {
    const SurfaceReadLock lock(repaint_patience);
    if (lock.taken())
        repaint_changes();
}

// Puts a black surface of exactly the size in place of the one there is; false, keeping it, when
// the size cannot be had (not positive, or too large to allocate). The pixels are filled before
// the surface is taken, so that readers wait only for the swap.
bool replace_surface(int width, int height) {
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > largest_surface_pixels)
        return false;
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::unique_ptr<std::uint32_t[]> pixels(new (std::nothrow) std::uint32_t[count]);
    if (pixels == nullptr)
        return false;
    Raster black{pixels.get(), width, width, height};
    fill_raster(black, 0xff000000u);
    const SurfaceReadLock lock;
    std::swap(surface_pixels, pixels);
    drawing_surface.pixels = black.pixels;
    drawing_surface.stride = black.stride;
    drawing_surface.width = width;
    drawing_surface.height = height;
    take_changed_area(drawing_surface);
    return true;
}

} // namespace

SurfaceNotifier& surface_notifier() {
    static SurfaceNotifier* notifier = new SurfaceNotifier;
    return *notifier;
}

QImage surface_image(const SurfaceReadLock& lock, int pixels_per_metre) {
    assert(lock.taken() && "reading the surface without taking it");
    (void)lock;
    const Raster& surface = drawing_surface;
    if (surface.pixels == nullptr)
        return {};
    QImage image(reinterpret_cast<const uchar*>(surface.pixels), surface.width, surface.height,
                 surface.stride * 4, QImage::Format_RGB32);
    // The image is the pixels' only holder, which takes the size without copying them.
    image.setDotsPerMeterX(pixels_per_metre);
    image.setDotsPerMeterY(pixels_per_metre);
    return image;
}

QImage copy_surface(const SurfaceReadLock& lock, const QRect& part) {
    const QImage shown = surface_image(lock);
    if (shown.isNull())
        return {};
    return part.isNull() ? shown.copy() : shown.copy(part);
}

QSize surface_size(const SurfaceReadLock& lock) {
    assert(lock.taken() && "reading the surface without taking it");
    (void)lock;
    return QSize(drawing_surface.width, drawing_surface.height);
}

QWidget* create_surface_widget() {
    assert(on_window_thread() && "widgets live on the window thread");
    auto* widget = new SurfaceWidget;
    {
        const SurfaceReadLock lock;
        widget->fit(surface_size(lock));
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

// For tests and benchmarks (platform/test_access.h).
QWidget* surface_widget() {
    return the_surface_widget;
}

bool resize_surface(int width, int height) {
    assert(on_window_thread() && "the surface widget lives on the window thread");
    if (!replace_surface(width, height))
        return false;
    if (the_surface_widget != nullptr) {
        the_surface_widget->fit(QSize(width, height));
        the_surface_widget->update();
    }
    emit surface_notifier().changed(QRect(0, 0, width, height));
    return true;
}

// For tests and benchmarks (platform/test_access.h).
void flush_surface_changes() {
    const SurfaceReadLock lock;
    repaint_changes();
}

} // namespace platform

bool open_windowless_surface(std::int32_t width, std::int32_t height) {
    assert(!platform::on_window_thread() &&
           "only the thread that draws opens a surface of its own");
    assert(platform::the_surface_widget == nullptr && "a windowless surface has no window");
    return platform::replace_surface(width, height);
}

colour_value rgb(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return (red & 0xff) + 256 * (green & 0xff) + 65536 * (blue & 0xff);
}

colour_value set_background_colour(colour_value colour) {
    platform::take_surface_unless_taken();
    const colour_value old = platform::background_colour;
    platform::background_colour = colour;
    return old;
}

// The argument (0) is accepted and unused: the whole surface is cleared.
bool clear_window(std::int32_t /*what*/) {
    platform::take_surface_unless_taken();
    if (platform::drawing_surface.pixels == nullptr)
        return false;
    platform::fill_raster(platform::drawing_surface,
                          platform::pixel_of(platform::background_colour));
    return true;
}

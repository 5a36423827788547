// The surface and its view: the pixels that the drawing calls write, the drawing calls that are
// not inline, the widget that paints the pixels and the timer that repaints what changed.
#include "platform/surface/surface_view.h"

#include "platform/surface/drawing_pace.h"
#include "platform/surface/line_raster.h"
#include "platform/surface/scaled_copy.h"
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

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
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

// Each pixel of the picture as a square of factor by factor pixels.
QImage magnified(const QImage& picture, int factor) {
    if (factor == 1)
        return picture;
    QImage large(picture.size() * factor, QImage::Format_RGB32);
    const auto row_bytes = static_cast<std::size_t>(large.width()) * 4;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(large.scanLine(y * factor));
        for (int x = 0; x < picture.width(); ++x)
            std::fill_n(row + x * factor, factor, from[x]);
        for (int copy = 1; copy < factor; ++copy)
            std::memcpy(large.scanLine(y * factor + copy), row, row_bytes);
    }
    return large;
}

// The widget shows the surface in the screen's own pixels, whatever the scale of the desktop: at
// one to one each surface pixel is one pixel of the screen, for a picture of 1-pixel lines
// scaled by 1.5 would show some lines one pixel wide and some two, and at 2 every line twice as
// thick. So the widget is the surface's size at its zoom in the screen's pixels, and it paints in
// them; the scroll bars, the wheel and a drag follow that size, while the frame, its menus and
// the dialogs scale with the desktop. Zoomed in, each surface pixel is a square of whole screen
// pixels; zoomed out, the widget shows a scaled copy of the surface, each screen pixel the mean
// of the surface pixels it covers, so that every line leaves its trace.
class SurfaceWidget : public QWidget {
public:
    SurfaceWidget() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
    }

    // Takes the size of the surface at the zoom in the screen's pixels, for a new surface, a new
    // scale or a new zoom; below one to one the copy that it shows is scaled anew.
    void fit(QSize surface) {
        surface_ = surface;
        const qreal ratio = devicePixelRatioF();
        const QSize shown = shown_size();
        const QSize size(qCeil(shown.width() / ratio), qCeil(shown.height() / ratio));
        if (size != this->size() || minimumSize() != size)
            setFixedSize(size);
        fitted_ratio_ = ratio;
        if (zoom_.reduces()) {
            const SurfaceReadLock lock;
            reduced_.scale_whole(lock, shown);
        }
    }

    Zoom zoom() const { return zoom_; }

    void set_zoom(Zoom zoom) {
        zoom_ = zoom;
        if (!zoom.reduces())
            reduced_ = ScaledCopy(); // its memory too
        fit(surface_);
        update();
    }

    // The surface's size at the zoom, in the screen's pixels.
    QSize shown_size() const {
        return QSize(shown_length(zoom_, surface_.width()), shown_length(zoom_, surface_.height()));
    }

    QSize surface() const { return surface_; }

    // Asks for a repaint of a part of the surface, given in surface pixels. Below one to one the
    // copy takes the part first, while the surface is still taken for reading.
    void update_surface_part(const QRect& part) {
        const qreal ratio = devicePixelRatioF();
        if (zoom_.reduces()) {
            const SurfaceReadLock lock;
            const QRect changed = reduced_.take_changes(lock, part);
            if (!changed.isEmpty())
                update(widget_area_of(changed, ratio));
            return;
        }
        const int factor = zoom_.screen;
        update(widget_area_of(QRect(part.topLeft() * factor, part.size() * factor), ratio));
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

    // The painter works in the screen's own pixels.
    void paintEvent(QPaintEvent* event) override {
        const qreal ratio = devicePixelRatioF();
        const QRect exposed = QRectF(event->rect().x() * ratio, event->rect().y() * ratio,
                                     event->rect().width() * ratio, event->rect().height() * ratio)
                                  .toAlignedRect();
        if (zoom_.reduces())
            paint_reduced(exposed);
        else
            paint_magnified(exposed, event->rect());
    }

private:
    void paint_reduced(const QRect& exposed) {
        const QImage& copy = reduced_.picture();
        const QRect shown = exposed & copy.rect();
        QPainter painter(this);
        painter.setWorldTransform(
            QTransform::fromScale(1 / devicePixelRatioF(), 1 / devicePixelRatioF()));
        painter.fillRect(exposed, Qt::black);
        if (!shown.isEmpty())
            painter.drawImage(shown.topLeft(), copy, shown);
    }

    // Copies the surface pixels under the exposed part under the lock and paints them after
    // releasing the lock, so that a drawing thread waits only for the copy. A part that cannot be
    // had now is painted at the next round of the repaint timer.
    void paint_magnified(const QRect& exposed, const QRect& exposed_in_units) {
        const int factor = zoom_.screen;
        QImage part;
        QRect shown;
        {
            const SurfaceReadLock lock(repaint_patience);
            if (!lock.taken()) {
                unpainted_ += exposed_in_units;
                return;
            }
            const QRect under(QPoint(exposed.left() / factor, exposed.top() / factor),
                              QPoint(exposed.right() / factor, exposed.bottom() / factor));
            shown = under & QRect(QPoint(0, 0), surface_size(lock));
            if (!shown.isEmpty())
                part = copy_surface(lock, shown);
        }
        QPainter painter(this);
        painter.setWorldTransform(
            QTransform::fromScale(1 / devicePixelRatioF(), 1 / devicePixelRatioF()));
        painter.fillRect(exposed, Qt::black);
        if (!part.isNull())
            painter.drawImage(shown.topLeft() * factor, magnified(part, factor));
    }

    QSize surface_;
    qreal fitted_ratio_ = 1;
    Zoom zoom_ = one_to_one;
    ScaledCopy reduced_;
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

Zoom surface_zoom() {
    return the_surface_widget != nullptr ? the_surface_widget->zoom() : one_to_one;
}

void set_surface_zoom(Zoom zoom) {
    assert(on_window_thread() && "the surface widget lives on the window thread");
    if (the_surface_widget != nullptr && zoom != the_surface_widget->zoom())
        the_surface_widget->set_zoom(zoom);
}

Zoom surface_zoom_to_fit(QSize room) {
    if (the_surface_widget == nullptr)
        return one_to_one;
    const qreal ratio = the_surface_widget->devicePixelRatioF();
    const QSize surface = the_surface_widget->surface();
    return zoom_to_fit(surface.width(), surface.height(), qFloor(room.width() * ratio),
                       qFloor(room.height() * ratio));
}

namespace {

// Along each axis a screen pixel of the widget covers surface / shown surface pixels, as the scale
// by area has it, and at a whole zoom exactly 1 / zoom: a point of one is the point of the other
// in proportion to their sizes.
QPointF in_proportion(QPointF point, QSizeF from, QSizeF to) {
    return QPointF(point.x() * to.width() / from.width(), point.y() * to.height() / from.height());
}

bool widget_shows_a_surface() {
    return the_surface_widget != nullptr && !the_surface_widget->surface().isEmpty();
}

// The surface's size at the zoom in the widget's own units.
QSizeF shown_in_units() {
    return QSizeF(the_surface_widget->shown_size()) / the_surface_widget->devicePixelRatioF();
}

} // namespace

QPointF surface_point_at(QPointF widget_point) {
    if (!widget_shows_a_surface())
        return widget_point;
    return in_proportion(widget_point, shown_in_units(), the_surface_widget->surface());
}

QPointF widget_point_of(QPointF surface_point) {
    if (!widget_shows_a_surface())
        return surface_point;
    return in_proportion(surface_point, the_surface_widget->surface(), shown_in_units());
}

QRect widget_area_of(const QRect& screen_pixels, qreal device_pixel_ratio) {
    const qreal ratio = device_pixel_ratio;
    return QRectF(screen_pixels.x() / ratio, screen_pixels.y() / ratio,
                  screen_pixels.width() / ratio, screen_pixels.height() / ratio)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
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
    // A new picture: a slow drawing counts its edges from here.
    platform::begin_paced_picture();
    platform::fill_raster(platform::drawing_surface,
                          platform::pixel_of(platform::background_colour));
    return true;
}

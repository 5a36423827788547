// The surface inside the platform: its pixels, the widget of the drawing window that shows them,
// the repaint timer that brings new pixels to the screen, and copies for the window thread's
// readers. The program never includes this header.
#pragma once

#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_zoom.h"

#include <QObject>
#include <QPointF>
#include <QRect>

#include <cstddef>
#include <cstdint>

class QImage;
class QWidget;

namespace platform {

// Tells the window thread about new pixels. The repaint timer (about 60 Hz) emits changed() with
// the part of the surface drawn on since its last round, in surface pixels, while it has the
// surface taken for reading: a listener may copy what it needs under the same lock. A new surface
// (resize_surface) is announced whole. Emitted on the window thread only.
class SurfaceNotifier : public QObject {
    Q_OBJECT
signals:
    void changed(const QRect& area);
};
SurfaceNotifier& surface_notifier();

// A copy of a part of the surface (the whole of it for a null part), Format_RGB32; a null image
// while there is no surface. Only with the surface taken for reading.
QImage copy_surface(const SurfaceReadLock& lock, const QRect& part = QRect());

// The size of the surface's pixels on paper, which its images carry and its picture files state:
// 3937 a metre (100 dpi), as Qt gives an image where no screen says otherwise. Set on every image,
// so that a picture saved in the window prints at the size of one made without it.
constexpr int surface_pixels_per_metre = 3937;

// The surface's own pixels as a read-only image, not a copy, for a reader that works on them in
// place (the full-screen view scales them straight from there; a picture file is written from
// them), with the size of its pixels on paper; a null image while there is no surface. Valid
// only while the lock lives: never keep it.
QImage surface_image(const SurfaceReadLock& lock, int pixels_per_metre = surface_pixels_per_metre);

// The size of the surface; empty while there is none.
QSize surface_size(const SurfaceReadLock& lock);

// The widget that paints the surface, for the drawing window's scroll area. The first call also
// starts the repaint timer. Window thread.
QWidget* create_surface_widget();

// Replaces the surface with a black one of exactly the size and resizes its widget. A size that
// cannot be had (not positive, or too large to allocate) keeps the surface as it was: false.
// Window thread.
bool resize_surface(int width, int height);

// The zoom of the surface's widget: one to one at first, and kept for a new surface. At a new
// zoom the widget takes the surface's size at it. Window thread.
Zoom surface_zoom();
void set_surface_zoom(Zoom zoom);

// The zoom at which the widget shows the whole surface in a room of the size, in the widget's
// own units.
Zoom surface_zoom_to_fit(QSize room);

// The point of the surface, in its pixels with their fractions, that a point of the widget shows
// at its zoom, and the other way round. Window thread.
QPointF surface_point_at(QPointF widget_point);
QPointF widget_point_of(QPointF surface_point);

// The part of a widget, in its own units, that shows an area given in the screen's pixels, a
// unit wider all round for their rounding: what a widget asks to repaint for it.
QRect widget_area_of(const QRect& screen_pixels, qreal device_pixel_ratio);

} // namespace platform

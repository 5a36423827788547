// A copy of the whole surface at another size, each of its pixels the mean of the surface pixels
// it covers (area_scale.h), kept in step with the surface's changes: what the full-screen view
// shows, and the drawing window below one to one. Inside the platform; the program never
// includes this header.
#pragma once

#include "platform/surface/area_scale.h"
#include "platform/surface/surface_lock.h"

#include <QImage>
#include <QRect>
#include <QSize>

namespace platform {

// The copy is scaled straight from the surface's own pixels, with the surface taken for reading,
// and afterwards only its pixels that cover what the surface announces as new (SurfaceNotifier):
// it follows a drawing as it grows, and whoever paints it never waits for the drawing thread.
// Window thread.
class ScaledCopy {
public:
    // Scales the whole surface anew at the size, in pixels; the picture carries the ratio of
    // the screen that it is painted on (QImage::devicePixelRatio). The picture is null while there
    // is no surface, or for an empty size.
    void scale_whole(const SurfaceReadLock& lock, QSize size, qreal device_pixel_ratio = 1);

    // Brings up to date the pixels of the copy that cover a part of the surface that changed (in
    // surface pixels) and returns them, in the copy's pixels; nothing when none cover it. A
    // surface of another size than the copy's source, or one where there was none, is scaled
    // whole again, at the copy's size.
    QRect take_changes(const SurfaceReadLock& lock, const QRect& changed);

    const QImage& picture() const { return picture_; }

private:
    QRect scale_part(const QImage& surface, const Area& part);

    AreaScale scale_;
    QImage picture_;
    QSize size_;
    qreal device_pixel_ratio_ = 1;
};

} // namespace platform

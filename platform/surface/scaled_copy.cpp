// The scaled copy of the surface: scaled whole once, then the pixels that cover each change.
#include "platform/surface/scaled_copy.h"

#include "platform/surface/surface_view.h"

#include <cstdint>

namespace platform {

void ScaledCopy::scale_whole(const SurfaceReadLock& lock, QSize size, qreal device_pixel_ratio) {
    // Both are kept even when there is nothing to scale yet, so that take_changes can scale the
    // whole once the surface has pixels.
    size_ = size;
    device_pixel_ratio_ = device_pixel_ratio;
    const QImage surface = surface_image(lock);
    if (surface.isNull() || size.isEmpty()) {
        picture_ = QImage();
        return;
    }
    if (picture_.size() != size)
        picture_ = QImage(size, QImage::Format_RGB32);
    picture_.setDevicePixelRatio(device_pixel_ratio);
    if (!scale_.scales(surface.width(), surface.height(), size.width(), size.height()))
        scale_ = AreaScale(surface.width(), surface.height(), size.width(), size.height());
    scale_part(surface, Area{0, 0, size.width() - 1, size.height() - 1});
}

QRect ScaledCopy::take_changes(const SurfaceReadLock& lock, const QRect& changed) {
    const QImage surface = surface_image(lock);
    // Without a picture, or once the surface's size no longer fits the scale, a part is not
    // enough, and the whole is scaled at the size last asked for. The area returned is in the
    // picture's pixels, not the surface's, and is empty while there is still no picture.
    if (picture_.isNull() || surface.isNull() ||
        !scale_.scales(surface.width(), surface.height(), picture_.width(), picture_.height())) {
        scale_whole(lock, size_, device_pixel_ratio_);
        return picture_.rect();
    }
    const Area part = scale_.target_area_of(
        Area{changed.left(), changed.top(), changed.right(), changed.bottom()});
    if (part.empty())
        return {};
    return scale_part(surface, part);
}

// From the surface's own pixels, which the caller has taken for reading.
QRect ScaledCopy::scale_part(const QImage& surface, const Area& part) {
    // Strides are passed in pixels of 4 bytes. Calling bits() first gives the picture pixels of
    // its own if a copy of the image is held elsewhere, so that copy keeps the old ones.
    scale_.scale(reinterpret_cast<const std::uint32_t*>(surface.constBits()),
                 surface.bytesPerLine() / 4, reinterpret_cast<std::uint32_t*>(picture_.bits()),
                 picture_.bytesPerLine() / 4, part);
    return QRect(QPoint(part.left, part.top), QPoint(part.right, part.bottom));
}

} // namespace platform

// The surface of a picture made without a window into its file: the last step of the picture's
// road.
#include "platform/files/surface_file.h"

#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_view.h"

#include <QImage>

#include <cmath>

namespace platform {

FileWriteResult write_surface_picture(const QByteArray& path, const PictureFormat& format,
                                      const PictureFileStyle& style) {
    if (format.kind == PictureKind::svg)
        return style.plotter ? write_plotter_picture_file(path, style.pixels_per_metre)
                             : write_described_picture_file(path);
    const SurfaceReadLock lock;
    return write_picture_file(
        surface_image(lock, static_cast<int>(std::lround(style.pixels_per_metre))), path, format);
}

} // namespace platform

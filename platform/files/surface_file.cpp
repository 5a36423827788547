// The surface of a picture made without a window into its file: the last step of the picture's
// road.
#include "platform/files/surface_file.h"

#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_view.h"

#include <QImage>

namespace platform {

FileWriteResult write_surface_picture(const QByteArray& path, const PictureFormat& format) {
    if (format.kind == PictureKind::svg)
        return write_described_picture_file(path);
    const SurfaceReadLock lock;
    return write_picture_file(surface_image(lock), path, format);
}

} // namespace platform

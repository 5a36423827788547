// The surface of a picture made without a window into its file (dragon --render): the last step of
// the picture's route, told on the standard error when it fails.
#include "platform/files/picture_file.h"
#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_view.h"
#include "platform/window_services.h"

#include <QImage>

#include <cstdio>
#include <cstring>

bool write_surface_file(text_view file_name) {
    const QString path =
        QString::fromUtf16(file_name.data(), static_cast<qsizetype>(file_name.size()));
    // The surface's own pixels, not a copy, under the lock for the whole write, so that the
    // largest surface is not held twice.
    platform::PictureFileResult result;
    {
        const platform::SurfaceReadLock lock;
        result = platform::write_picture_file(platform::surface_image(lock), path,
                                              platform::picture_format_for(path));
    }
    if (result.written)
        return true;
    // The command line speaks as the system does: its own words for its own errors.
    const QString reason = result.error_number != 0
                               ? QString::fromLocal8Bit(std::strerror(result.error_number))
                               : result.reason;
    const QString line = QStringLiteral("dragon: cannot write %1: %2\n").arg(path, reason);
    std::fputs(line.toUtf8().constData(), stderr);
    return false;
}

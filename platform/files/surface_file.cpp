// The surface of a picture made without a window into its file (dragon --render): the last step of
// the picture's route, told on the standard error when it fails.
#include "platform/files/error_texts.h"
#include "platform/files/native_names.h"
#include "platform/files/picture_file.h"
#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_view.h"
#include "platform/window_services.h"

#include <QImage>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// One line on the standard error: the file's name as its bytes were given, and why it was not
// written in the command line's words. Memory that ran out for the picture may still be short for
// the line: then the system's words alone.
void tell_not_written(const QByteArray& path, const platform::FileWriteResult& result) {
    std::fputs("dragon: cannot write ", stderr);
    std::fwrite(path.constData(), 1, static_cast<std::size_t>(path.size()), stderr);
    std::fputs(": ", stderr);
    try {
        const QByteArray reason = platform::command_line_reason(result).toUtf8();
        std::fwrite(reason.constData(), 1, static_cast<std::size_t>(reason.size()), stderr);
    } catch (const std::bad_alloc&) {
        std::fputs(std::strerror(result.error_number != 0 ? result.error_number : ENOMEM), stderr);
    }
    std::fputc('\n', stderr);
}

} // namespace

bool write_surface_file(text_view file_name) {
    // The name as the command line gave it, byte for byte.
    const QString text =
        QString::fromUtf16(file_name.data(), static_cast<qsizetype>(file_name.size()));
    const QByteArray path = platform::native_name_of_text(text);
    // The surface's own pixels, not a copy, under the lock for the whole write, so that the
    // largest surface is not held twice; or the edges, which need no surface.
    const platform::PictureFormat& format = platform::picture_format_for(text);
    platform::FileWriteResult result;
    if (format.kind == platform::PictureKind::svg) {
        result = platform::write_described_picture_file(path);
    } else {
        const platform::SurfaceReadLock lock;
        result = platform::write_picture_file(platform::surface_image(lock), path, format);
    }
    if (!result.written())
        tell_not_written(path, result);
    return result.written();
}

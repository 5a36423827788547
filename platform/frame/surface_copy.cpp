// The copy of the whole surface that a save or a print writes, taken under the surface's lock.
#include "platform/frame/surface_copy.h"

#include "platform/files/error_texts.h"
#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_view.h"

#include <QImage>
#include <QString>

#include <cerrno>

namespace platform {

// A copy of the whole surface to save or print. A surface that exists but cannot be copied
// means that memory ran out, which the reason then says; a null copy of no surface is left to
// the writer, which says that there is no picture yet.
QImage copy_to_write(QString& memory_failure) {
    const SurfaceReadLock lock;
    QImage copy = copy_surface(lock);
    if (copy.isNull() && !surface_size(lock).isEmpty())
        memory_failure = error_text(ENOMEM);
    return copy;
}

} // namespace platform

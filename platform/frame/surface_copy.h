// The copy of the whole surface that the save and print commands write, inside the platform. The
// program never includes this header.
#pragma once

class QImage;
class QString;

namespace platform {

// A copy of the whole surface to save or print; null when there is no surface, and when memory
// ran out, which memory_failure then says.
QImage copy_to_write(QString& memory_failure);

} // namespace platform

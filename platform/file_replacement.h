// Writing a whole file so that a failure never costs the file that was there, and saying in
// Russian why a write failed. Inside the platform; the program never includes this header.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Why nothing can be written at the path, as a Russian sentence; empty when nothing speaks
// against it. An existing folder, FIFO, device or socket is refused (links are followed). Only
// the path's metadata is looked at: what is there is never opened, so that a FIFO without a
// reader, a device or a file of the kernel's cannot block the caller.
QString reason_path_cannot_take_file(const QString& path);

// Makes the bytes the whole new content of the file at the path. They go into a new file in the
// same folder first, which replaces the old file only once every byte is written and on the
// disk; on a failure the old file (or none) stays as it was and the new file is removed. A link
// is followed, and the file it leads to is replaced, as an editor would. Returns the reason of a
// failure, in Russian, and an empty text once the file is written.
QString replace_file(const QString& path, const QByteArray& bytes);

// The system's error number as a Russian sentence. Numbers outside the common ones are given in
// the system's own words.
QString error_text(int error_number);

} // namespace platform

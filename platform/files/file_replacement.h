// Writing a whole file so that a failure never costs the file that was there, and saying in
// Russian why a write failed. Inside the platform; the program never includes this header.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace platform {

// Why nothing can be written at the path, as a Russian sentence; empty when nothing speaks
// against it. An existing folder, FIFO, device or socket is refused (links are followed). Only
// the path's metadata is looked at: what is there is never opened, so that a FIFO without a
// reader, a device or a file of the kernel's cannot block the caller.
QString reason_path_cannot_take_file(const QString& path);

// What the writing of a whole file came to.
struct FileWriteResult {
    int error_number = 0; // the system's error that stopped the write; 0 when none did
    QString reason;       // why the file was not written, in Russian; empty once it is
    bool written() const { return reason.isEmpty(); }
};

// Puts the whole new content into the device; returns an empty result once it has, or why it
// could not make the content (with the system's error, such as ENOMEM, where there is one). A
// write that the system refuses fails in the device, and its error is the reason then.
using ContentWriter = std::function<FileWriteResult(QIODevice& device)>;

// Makes what the writer puts out the whole new content of the file at the path. It goes into a
// new file in the same folder first, which replaces the old file only once every byte is written
// and on the disk; on a failure the old file (or none) stays as it was and the new file is
// removed. A link is followed, and the file it leads to is replaced, as an editor would.
FileWriteResult replace_file(const QString& path, const ContentWriter& write_content);
FileWriteResult replace_file(const QString& path, const QByteArray& bytes);

// The system's error number as a Russian sentence. Numbers outside the common ones are given in
// the system's own words.
QString error_text(int error_number);

} // namespace platform

// Writing a whole file so that a failure never costs the file that was there. Inside the
// platform; the program never includes this header.
#pragma once

#include "platform/files/error_texts.h"
#include "platform/files/write_target.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace platform {

// Puts the whole new content into the device; returns an empty result once it has, or why it
// could not make the content (memory that ran short with ENOMEM). A write that the system refuses
// fails in the device, and its error is the reason then. Memory that runs out on the way
// (std::bad_alloc) is a reason as well.
using ContentWriter = std::function<FileWriteResult(QIODevice& device)>;

// Makes what the writer puts out the whole new content of the file at the path (see
// write_target.h for how a path is read), unless refusal_of_path refuses the path. The content
// goes into a new file in the same folder first, named ".NAME.xxxxxxxx~", which replaces the old
// file only once every byte is written and on the disk, with what the old file has beside its
// bytes (see kept_metadata.h). On a failure, and when a signal ends the process meanwhile, the
// new file is removed and the old file (or none) stays as it was. A file size limit (ulimit -f)
// fails the write with EFBIG instead of ending the process. A link is followed, and the file it
// leads to is replaced, as an editor would.
FileWriteResult replace_file(const QByteArray& path, const ContentWriter& write_content,
                             const ReplacementRules& rules = {});
FileWriteResult replace_file(const QString& path, const ContentWriter& write_content,
                             const ReplacementRules& rules = {});
FileWriteResult replace_file(const QString& path, const QByteArray& bytes);

} // namespace platform

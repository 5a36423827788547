// Where a write to a path may go: the file that it reaches through links, followed only as the
// kernel would follow them for a write, and the files that a write may not replace. Inside the
// platform; the program never includes this header.
#pragma once

#include "platform/files/error_texts.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

// A path is the system's bytes, which need not be UTF-8: a name given on the command line
// reaches the file of exactly that name. A path as Qt shows it (a QString) is taken as UTF-8,
// which it is wherever Qt runs; one that holds U+FFFD is refused, since Qt shows with it bytes
// that are no UTF-8, and the path written would name another file than the one shown.

// Why nothing can be written at the path, from what the system tells of its metadata; an empty
// result when nothing speaks against it. Refused are: an existing folder, FIFO, device or socket;
// a file that the user may not write; a file with other names (hard links), which a replaced
// file would no longer share; a link that leads to no file, or that another user made in a
// sticky folder that anyone may write (/tmp), which the kernel too declines to follow for a
// write where it protects links. Other links are followed, and the file they lead to counts.
// What is there is never opened, so that a FIFO without a reader, a device or a file of the
// kernel's cannot block the caller.
FileWriteResult refusal_of_path(const QByteArray& path);
FileWriteResult refusal_of_path(const QString& path);

// The Russian sentence of refusal_of_path, for the file dialogs.
QString reason_path_cannot_take_file(const QString& path);

// What a replacement may reach beyond the path itself.
struct ReplacementRules {
    // Where the path is a link, the end in which the name of the file it leads to must end (in
    // any case, as ".png"), so that the link's own name does not decide alone what is written
    // over another file; null for any name.
    const char* linked_name_ending = nullptr;
};

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }
    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }
    int release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
};

// The file that a write to a path reaches: a name in a folder that stays open, so that the name
// that was looked at is the name that is written.
struct Target {
    Descriptor folder;
    QByteArray name;
    bool through_link = false;
    bool exists = false;
    struct stat status {};
};

// Follows the links at the end of the path, as a write would, to the file that it reaches.
FileWriteResult find_target(const QByteArray& path, Target& target);

// Why the target may not be replaced; an empty result when it may.
FileWriteResult refusal_of_target(const Target& target, const ReplacementRules& rules);

// The path as the system's bytes, or why it cannot be: see above.
FileWriteResult native_path(const QString& path, QByteArray& native);

} // namespace platform

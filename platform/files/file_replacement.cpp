// Writing a whole file through a new file beside it, which takes the old one's place only once
// it is complete.
#include "platform/files/file_replacement.h"

#include "platform/files/kept_metadata.h"
#include "platform/files/unfinished_files.h"

#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <new>
#include <pthread.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

// A hidden name for the new file beside the target, short enough for any folder. The target's
// name is cut at a whole character, so that a UTF-8 name gives a UTF-8 one.
QByteArray new_file_name(const QByteArray& name) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr qsizetype longest_part = 64;
    qsizetype kept = std::min(name.size(), longest_part);
    while (kept > 0 && kept < name.size() &&
           (static_cast<unsigned char>(name[kept]) & 0xc0) == 0x80)
        --kept;
    QByteArray new_name = '.' + name.left(kept) + '.';
    for (int i = 0; i < 8; ++i)
        new_name += letters[QRandomGenerator::global()->bounded(36)];
    return new_name + '~';
}

// Makes the new file beside the target under a name that no file has, private until it is
// complete: its descriptor, or -1 with errno set.
int make_new_file(UnfinishedFile& new_file, const Target& target) {
    const mode_t mode = target.exists ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int descriptor = new_file.make(new_file_name(target.name).constData(), mode);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

// While it lives, a write beyond the file size limit (ulimit -f) fails with EFBIG instead of
// ending the process: the kernel sends SIGXFSZ to the thread that writes, which holds it here,
// and takes away what is pending of it before it lets the signal through again.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigset_t file_size{};
        sigemptyset(&file_size);
        sigaddset(&file_size, SIGXFSZ);
        ::pthread_sigmask(SIG_BLOCK, &file_size, &before_);
    }
    ~FileSizeSignalHeld() {
        if (sigismember(&before_, SIGXFSZ) == 0) {
            sigset_t file_size{};
            sigemptyset(&file_size);
            sigaddset(&file_size, SIGXFSZ);
            const timespec no_wait{};
            while (::sigtimedwait(&file_size, nullptr, &no_wait) == SIGXFSZ) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t before_{};
};

// Writes every byte; returns 0, or the error number of the write that failed.
int write_all(int descriptor, const char* next, qint64 left) {
    while (left > 0) {
        const ssize_t written =
            ::write(descriptor, next, static_cast<std::size_t>(std::min<qint64>(left, 1 << 20)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO;
        next += written;
        left -= written;
    }
    return 0;
}

// The new file as a device for a content writer. Writes are gathered into large blocks, since an
// encoder writes a picture row by row; the first error of the system ends the writing.
class NewFileDevice : public QIODevice {
public:
    explicit NewFileDevice(int descriptor) : descriptor_(descriptor) {
        block_.reserve(block_size);
        open(WriteOnly | Unbuffered);
    }

    bool isSequential() const override { return true; }

    // Writes what is gathered; returns 0, or the error number that ended the writing.
    int write_gathered() {
        if (error_number_ == 0 && !block_.empty())
            error_number_ = write_all(descriptor_, block_.data(), block_.size());
        block_.clear();
        return error_number_;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        if (static_cast<qint64>(block_.size()) + length > block_size)
            write_gathered();
        if (error_number_ != 0)
            return -1;
        if (length >= block_size)
            error_number_ = write_all(descriptor_, data, length);
        else
            block_.insert(block_.end(), data, data + length);
        return error_number_ == 0 ? length : -1;
    }

private:
    static constexpr qint64 block_size = qint64{1} << 20;

    int descriptor_;
    std::vector<char> block_;
    int error_number_ = 0;
};

// Puts the content into the new file: an empty result, or what stopped it.
FileWriteResult fill(int descriptor, const ContentWriter& write_content) {
    const FileSizeSignalHeld held;
    try {
        NewFileDevice device(descriptor);
        FileWriteResult made = write_content(device);
        if (const int error = device.write_gathered(); error != 0)
            return system_refusal(error);
        return made;
    } catch (const std::bad_alloc&) {
        return system_refusal(ENOMEM);
    }
}

// Fills the new file, gives it the old one's metadata, and flushes and closes it: an empty
// result, or what stopped it.
FileWriteResult complete(Descriptor file, const Target& target,
                         const ContentWriter& write_content) {
    FileWriteResult result = fill(file.get(), write_content);
    if (result.written() && target.exists)
        result = keep_old_metadata(file.get(), target.folder.get(), target.name);
    if (result.written() && ::fsync(file.get()) != 0)
        result = system_refusal(errno);
    // A network file system may report a failed write only now.
    if (::close(file.release()) != 0 && result.written() && errno != EINTR)
        result = system_refusal(errno);
    return result;
}

} // namespace

FileWriteResult replace_file(const QByteArray& path, const ContentWriter& write_content,
                             const ReplacementRules& rules) {
    Target target;
    if (FileWriteResult refused = find_target(path, target); !refused.written())
        return refused;
    if (FileWriteResult refused = refusal_of_target(target, rules); !refused.written())
        return refused;
    // 1. A new file beside the target, private until it is complete, and removed unless it takes
    // the target's place: on a failure, and on an exception from the content's writer too.
    UnfinishedFile new_file(target.folder.get());
    Descriptor file(make_new_file(new_file, target));
    if (!file.valid())
        return system_refusal(errno);
    // 2. Every byte written and on the disk, with what the old file kept beside its bytes.
    if (FileWriteResult completed = complete(std::move(file), target, write_content);
        !completed.written())
        return completed;
    // 3. The complete file takes the old one's place in one step.
    if (const int error = new_file.take_place(target.name.constData()); error != 0)
        return system_refusal(error);
    return {};
}

FileWriteResult replace_file(const QString& path, const ContentWriter& write_content,
                             const ReplacementRules& rules) {
    QByteArray native;
    if (FileWriteResult refused = native_path(path, native); !refused.written())
        return refused;
    return replace_file(native, write_content, rules);
}

FileWriteResult replace_file(const QString& path, const QByteArray& bytes) {
    return replace_file(path, [&bytes](QIODevice& device) {
        device.write(bytes);
        return FileWriteResult{};
    });
}

} // namespace platform

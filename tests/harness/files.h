// Files, folders and limits made for the tests: files written and folders read back as they are,
// and limits under which writes and allocations fail for real, as on a full disk or in a small
// address space.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace harness {

// A path as the system's bytes.
QByteArray native(const QString& path);

// A file's whole content written, and read back; an empty content for a file that cannot be read.
bool write_file(const QString& path, const QByteArray& bytes);
QByteArray file_content(const QString& path);

// Every entry under the folder, hidden ones too, by its path inside the folder: a regular file
// with its content, anything else by its kind. Only regular files are opened, so a FIFO or a
// device among them is never touched.
QMap<QString, QByteArray> folder_tree_contents(const QString& folder);

// A file size limit while it lives: every write past it fails, as on a full disk, and root is
// bound by it too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uint64_t old_limit_ = 0;
    void (*old_handler_)(int) = nullptr;
};

// Whether a limit on the address space can be set here: the sanitizers reserve terabytes of it
// for their own bookkeeping, and under them any limit fails everything at once.
constexpr bool address_space_can_be_limited() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

// The process's address space now, in bytes.
inline std::size_t address_space_in_use() {
    std::size_t pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// While it lives, the process may map at most the given bytes more than it has mapped now.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t bytes_more) {
        getrlimit(RLIMIT_AS, &old_);
        rlimit limited = old_;
        limited.rlim_cur = address_space_in_use() + bytes_more;
        setrlimit(RLIMIT_AS, &limited);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &old_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit old_{};
};

} // namespace harness

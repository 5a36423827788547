// Files, folders and limits made for the tests: files written and folders read back as they are,
// a working folder and a small disk of a test's own, what a file carries beside its bytes (its
// access control list and attributes, as the system's tools show them), a lease that holds
// another process in its open of a file, and limits under which writes and allocations fail for
// real, as on a full disk or in a small address space.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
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

// A working folder of the test's own while it lives, empty at first: what the test finds there
// is its own doing, whatever the other tests that ctest runs at the same time do in theirs (the
// build's test folder, which they share, say).
class WorkingFolder {
public:
    WorkingFolder();
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    QString before_;
};

// A small disk of the test's own: a tmpfs mounted on a new folder, for the faults of a full or a
// read-only disk, or a file system with access control lists and user attributes where the
// temporary folder's has none. Mounting needs root (CAP_SYS_ADMIN); without it, why_not() says
// so.
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::string& why_not() const { return why_not_; }
    QString path() const { return folder_.path(); }
    QString file_path(const QString& name) const { return folder_.filePath(name); }

    bool make_read_only();

    // Fills the disk with one file until no more than the given number of bytes is free.
    bool fill_leaving(qint64 free_bytes);

private:
    QTemporaryDir folder_;
    std::string why_not_;
    bool mounted_ = false;
};

// Why files in the folder cannot carry access control lists or attributes of the user.
// namespace, tried for real with setfacl and setfattr on a file of the test's own; empty when
// they can.
std::string why_no_access_lists_in(const QString& folder);

// A file's access control list and its attributes of the user. namespace, as getfacl and
// getfattr print them, without the file's name; empty when the tool fails.
std::string access_list_of(const QString& path);
std::string user_attributes_of(const QString& path);

// A write lease on a file while it lives (fcntl F_SETLEASE; the file is the test's own, and open
// nowhere else): another process that opens the file waits in its open until the lease is let go
// (or the kernel's lease-break-time, 45 seconds, runs out). A writer that reads the old file
// once the new one is complete is so held at that moment, for as long as a test needs. The
// kernel tells the holder of a break by SIGIO, which this process ignores meanwhile; a child
// that it starts should take its signals' default actions.
class FileLease {
public:
    explicit FileLease(const QString& path);
    ~FileLease();
    FileLease(const FileLease&) = delete;
    FileLease& operator=(const FileLease&) = delete;

    bool held() const { return descriptor_ >= 0; }
    // Whether another process waits in its open of the file now.
    bool broken() const;
    // Lets the lease go: the process that waits opens the file.
    void release();

private:
    int descriptor_ = -1;
    struct sigaction before_ {};
};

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

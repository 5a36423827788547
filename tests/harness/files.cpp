// Files and folders made for the tests, a working folder and a small disk of their own, the
// access control lists and attributes as the system's tools show them, file leases, and the file
// size limit.
#include "tests/harness/files.h"

#include "tests/harness/tools.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace harness {

// Makes and reads files for the tests, and changes process or system state through objects that
// undo the change in their destructors: the current folder, a mount, a lease with its signal
// action, and the file size limit. Paths go through native before they reach a system call. Access
// lists and attributes are set and read with the system's tools through run_tool. What the machine
// may not allow, such as the mount or the lease, leaves a reason or an unheld state instead of
// throwing.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The flush pushes out what QFile still buffers, so that a full disk shows in the result and
    // not unnoticed when the file closes.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray file_content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QByteArray> folder_tree_contents(const QString& folder) {
    QMap<QString, QByteArray> contents;
    const QDir root(folder);
    const auto visit = [&](const auto& self, const QString& path) -> void {
        // System brings in fifos and broken links, which would otherwise be missing from the
        // listing; NoDotAndDotDot keeps the walk from entering the same folder again.
        const QDir::Filters all =
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QString& name : QDir(path).entryList(all, QDir::Name)) {
            const QString entry = path + QLatin1Char('/') + name;
            struct stat status {};
            // lstat looks at a link itself, so a link to a folder is recorded and not followed,
            // which could loop. An entry that has vanished since the listing is skipped.
            if (::lstat(native(entry).constData(), &status) != 0)
                continue;
            QByteArray& held = contents[root.relativeFilePath(entry)];
            if (S_ISREG(status.st_mode)) {
                QFile file(entry);
                held = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
            } else if (S_ISDIR(status.st_mode)) {
                held = "<folder>";
                self(self, entry);
            } else if (S_ISLNK(status.st_mode)) {
                held = "<link to " + QFile::encodeName(QFile::symLinkTarget(entry)) + ">";
            } else if (S_ISFIFO(status.st_mode)) {
                // Not opened, since opening a fifo for reading would wait for a writer.
                held = "<fifo>";
            } else {
                held = "<other>";
            }
        }
    };
    visit(visit, folder);
    return contents;
}

WorkingFolder::WorkingFolder() : before_(QDir::currentPath()) {
    QDir::setCurrent(folder_.path());
}

WorkingFolder::~WorkingFolder() {
    // Runs before the members are destroyed, so the process has left the folder by the time
    // folder_ goes.
    QDir::setCurrent(before_);
}

SmallDisk::SmallDisk(int kilobytes) {
    if (!folder_.isValid()) {
        why_not_ = "no temporary folder to mount it on";
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    if (::mount("tmpfs", native(folder_.path()).constData(), "tmpfs", 0, options.constData()) !=
        0) {
        why_not_ = std::string("mounting a small tmpfs needs root (CAP_SYS_ADMIN): ") +
                   std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH takes the mount off the tree even while a file on it is still open, and before
    // folder_ is destroyed.
    if (mounted_)
        ::umount2(native(folder_.path()).constData(), MNT_DETACH);
}

bool SmallDisk::make_read_only() {
    // A remount acts on the mount already there, so source and type are left null. It fails while
    // a file on the disk is open for writing.
    return ::mount(nullptr, native(folder_.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                   nullptr) == 0;
}

bool SmallDisk::fill_leaving(qint64 free_bytes) {
    const int filler = ::open(native(file_path(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (filler < 0)
        return false;
    const QByteArray block(4096, 'f');
    off_t size = 0;
    for (;;) {
        const ssize_t written = ::write(filler, block.constData(), block.size());
        if (written <= 0)
            break;
        size += written;
    }
    // errno still belongs to the failed write here; the ftruncate below could overwrite it. Only a
    // full disk counts as success.
    const bool full = errno == ENOSPC;
    // With 65536 bytes written and 8192 to leave, the filler is cut to 57344. Asking for more than
    // was written empties it.
    const bool left = ::ftruncate(filler, std::max<off_t>(0, size - free_bytes)) == 0;
    ::close(filler);
    return full && left;
}

std::string why_no_access_lists_in(const QString& folder) {
    const QString probe = QDir(folder).filePath(QStringLiteral(".access-list-probe"));
    if (!write_file(probe, "probe"))
        return "no file can be made in " + native(folder).toStdString();
    const ToolRun list = run_tool(
        {QStringLiteral("setfacl"), QStringLiteral("-m"), QStringLiteral("u:daemon:r--"), probe});
    const ToolRun attribute =
        run_tool({QStringLiteral("setfattr"), QStringLiteral("-n"), QStringLiteral("user.probe"),
                  QStringLiteral("-v"), QStringLiteral("1"), probe});
    // Removed before the results are judged, so that none of the returns below leaves the probe
    // behind.
    QFile::remove(probe);
    // A tool that never started is told apart first, or its absence would be blamed on the file
    // system.
    if (!list.started || !attribute.started)
        return "setfacl and setfattr are missing (Debian: acl and attr)";
    if (!list.succeeded())
        return "no access control lists on the file system of " + native(folder).toStdString() +
               ": " + list.errors.trimmed().toStdString();
    if (!attribute.succeeded())
        return "no user attributes on the file system of " + native(folder).toStdString() + ": " +
               attribute.errors.trimmed().toStdString();
    return {};
}

namespace {

// What a tool prints of one file, without its "# file:" line.
std::string without_file_line(const ToolRun& run) {
    if (!run.succeeded())
        return {};
    QByteArrayList lines = run.output.split('\n');
    // That line holds the path, which would make the listings of two files differ even when their
    // entries agree.
    lines.removeIf([](const QByteArray& line) { return line.startsWith("# file:"); });
    return lines.join('\n').trimmed().toStdString();
}

} // namespace

std::string access_list_of(const QString& path) {
    return without_file_line(run_tool({QStringLiteral("getfacl"), QStringLiteral("-p"), path}));
}

std::string user_attributes_of(const QString& path) {
    return without_file_line(
        run_tool({QStringLiteral("getfattr"), QStringLiteral("-d"), QStringLiteral("-m"),
                  QStringLiteral("^user\\."), QStringLiteral("--absolute-names"), path}));
}

FileLease::FileLease(const QString& path) {
    struct sigaction ignored {};
    // The kernel announces a lease break with SIGIO, whose default action ends the process, so it
    // is ignored before the lease is taken.
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    ::sigaction(SIGIO, &ignored, &before_);
    descriptor_ = ::open(native(path).constData(), O_WRONLY | O_CLOEXEC);
    // The kernel refuses a write lease while the file is open elsewhere; the descriptor is then
    // given up and the lease counts as not held.
    if (descriptor_ >= 0 && ::fcntl(descriptor_, F_SETLEASE, F_WRLCK) != 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

FileLease::~FileLease() {
    // The lease goes first, so that no break can raise SIGIO once the old action is back.
    release();
    ::sigaction(SIGIO, &before_, nullptr);
}

bool FileLease::broken() const {
    // While a break is under way, the lease shows the type that it is to become.
    return held() && ::fcntl(descriptor_, F_GETLEASE) != F_WRLCK;
}

void FileLease::release() {
    if (!held())
        return;
    ::fcntl(descriptor_, F_SETLEASE, F_UNLCK);
    ::close(descriptor_);
    // Marks the lease as gone, so that the destructor can call release again after a test has.
    descriptor_ = -1;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    old_limit_ = old_limit.rlim_cur;
    // With the signal ignored, a write beyond the limit fails with EFBIG instead of ending the
    // process.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, since a process without privileges could
    // not raise it again afterwards.
    const rlimit limit{static_cast<rlim_t>(bytes), old_limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(old_limit_);
    // The limit is lifted before the handler returns, so that no write in between meets the low
    // limit with the old handler in place.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, old_handler_);
}

} // namespace harness

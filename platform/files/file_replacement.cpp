// Writing a whole file through a new file beside it, the checks that come first, and the texts
// of the reasons why a file was not written.
#include "platform/files/file_replacement.h"

#include "platform/files/unfinished_files.h"

#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

// ---------------------------------------------------------------------------------------------
// The texts.

struct ErrorText {
    int error_number;
    const char16_t* text;
};

// The errors that writing a file meets, worded as the system words them in a Russian locale.
constexpr ErrorText error_texts[] = {
    {ENOSPC, u"Диск заполнен: на устройстве не осталось свободного места"},
    {EDQUOT, u"Превышена дисковая квота"},
    {EFBIG, u"Файл слишком велик"},
    {EACCES, u"Отказано в доступе"},
    {EPERM, u"Операция не позволена"},
    {ENOENT, u"Нет такого файла или каталога"},
    {EROFS, u"Файловая система доступна только для чтения"},
    {EISDIR, u"Это каталог"},
    {ENOTDIR, u"Это не каталог"},
    {EIO, u"Ошибка ввода/вывода"},
    {ENAMETOOLONG, u"Слишком длинное имя файла"},
    {ELOOP, u"Слишком много уровней символьных ссылок"},
    {EEXIST, u"Файл существует"},
    {EBUSY, u"Устройство или ресурс занято"},
    {ETXTBSY, u"Текстовый файл занят"},
    {EMFILE, u"Слишком много открытых файлов"},
    {ENFILE, u"Слишком много открытых файлов в системе"},
    {ENOMEM, u"Невозможно выделить память"},
    {ENXIO, u"Нет такого устройства или адреса"},
    {ENODEV, u"Нет такого устройства"},
    {EINVAL, u"Недопустимый аргумент"},
    {EXDEV, u"Неверная ссылка между устройствами"},
    {ESTALE, u"Устаревший дескриптор файла"},
    {EAGAIN, u"Ресурс временно недоступен"},
};

// A refusal of the writer's own: the window's Russian sentence, the command line's English
// words, and the system's error that it stands for, if any.
struct OwnRefusal {
    int error_number;
    const char16_t* reason;
    const char* note;
};

constexpr OwnRefusal named_pipe{0, u"Это именованный канал, а не обычный файл",
                                "a named pipe (FIFO), not a regular file"};
constexpr OwnRefusal device_file{0, u"Это устройство, а не обычный файл",
                                 "a device, not a regular file"};
constexpr OwnRefusal socket_file{0, u"Это сокет, а не обычный файл",
                                 "a socket, not a regular file"};
constexpr OwnRefusal link_of_another_user{
    EACCES,
    u"Отказано в доступе: это ссылка в общей папке, куда пишут все (как /tmp), и её создал "
    u"другой пользователь",
    "a link that another user made in a shared sticky folder, such as /tmp, is not followed"};
constexpr OwnRefusal link_to_nothing{
    0, u"Ссылка ведёт к файлу, которого нет, а через такую ссылку файл не создаётся",
    "the link leads to no file, and no file is made through a link"};
constexpr OwnRefusal link_to_other_name{
    0, u"Ссылка ведёт к файлу, имя которого не кончается на «%1»",
    "the link leads to a file whose name does not end in \"%1\""};
constexpr OwnRefusal other_names{
    0,
    u"У файла есть и другие имена (жёсткие ссылки): под ними осталось бы прежнее содержимое. "
    u"Запишите в новый файл или удалите другие имена",
    "the file has other names (hard links), which would keep the old content"};
constexpr OwnRefusal unreadable_name{
    0,
    u"В имени файла есть байты, которые не читаются как UTF-8 (они показаны знаком «\uFFFD»), "
    u"и под этим именем записался бы другой файл",
    "the name holds bytes that are not UTF-8, and would name another file"};

FileWriteResult own_refusal(const OwnRefusal& refusal, const QString& detail = {}) {
    QString reason = QString::fromUtf16(refusal.reason);
    QString note = QString::fromUtf8(refusal.note);
    if (!detail.isNull()) {
        reason = reason.arg(detail);
        note = note.arg(detail);
    }
    return {refusal.error_number, reason, note};
}

// A limit on file size is the usual cause of EFBIG, and then the reason says how large.
FileWriteResult system_refusal(int error_number) {
    FileWriteResult result{error_number, error_text(error_number), {}};
    rlimit limit{};
    if (error_number == EFBIG && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
        limit.rlim_cur != RLIM_INFINITY) {
        result.reason += QStringLiteral(": предел размера файла (ulimit -f) — %1 байт")
                             .arg(static_cast<qulonglong>(limit.rlim_cur));
        result.note = QStringLiteral("ulimit -f: the file size limit is %1 bytes")
                          .arg(static_cast<qulonglong>(limit.rlim_cur));
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// The file that a write reaches.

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

// How many links deep a path is followed before it counts as a loop, as the kernel counts.
constexpr int link_depth_limit = 40;

// The file that a write to a path reaches: a name in a folder that stays open, so that the name
// that was looked at is the name that is written.
struct Target {
    Descriptor folder;
    QByteArray name;
    bool through_link = false;
    bool exists = false;
    struct stat status {};
};

// The folder of a path and the name within it; an empty name where the path ends in "/".
std::pair<QByteArray, QByteArray> split_path(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

// The kernel's rule for links in a sticky folder that anyone may write (/tmp), where it protects
// links (fs.protected_symlinks): such a link is followed only when it belongs to the one who
// follows it or to the folder's owner, so that no user can lead another's writes astray through
// a shared folder. The writer reads its links by itself, where the kernel cannot apply the rule,
// so it applies it whatever the machine's setting.
bool may_follow(const struct stat& link, const struct stat& folder) {
    if (link.st_uid == ::geteuid())
        return true;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return link.st_uid == folder.st_uid;
}

// Follows the links at the end of the path, as a write would, to the file that it reaches.
FileWriteResult find_target(const QByteArray& path, Target& target) {
    if (path.isEmpty())
        return system_refusal(ENOENT);
    QByteArray next = path;
    for (int depth = 0;; ++depth) {
        const auto [folder_path, name] = split_path(next);
        Descriptor folder(::open(folder_path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid())
            return system_refusal(errno);
        if (name.isEmpty())
            return system_refusal(EISDIR);
        struct stat status {};
        if (::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return system_refusal(errno);
            // As cp does: a link that leads nowhere would make a file wherever it points.
            if (depth > 0)
                return own_refusal(link_to_nothing);
            target = {std::move(folder), name, false, false, {}};
            return {};
        }
        if (!S_ISLNK(status.st_mode)) {
            target = {std::move(folder), name, depth > 0, true, status};
            return {};
        }
        if (depth == link_depth_limit)
            return system_refusal(ELOOP);
        struct stat folder_status {};
        if (::fstat(folder.get(), &folder_status) != 0)
            return system_refusal(errno);
        if (!may_follow(status, folder_status))
            return own_refusal(link_of_another_user);
        char link[PATH_MAX];
        const ssize_t length = ::readlinkat(folder.get(), name.constData(), link, sizeof link);
        if (length < 0)
            return system_refusal(errno);
        if (length == sizeof link)
            return system_refusal(ENAMETOOLONG);
        const QByteArray leads_to(link, length);
        next = leads_to.startsWith('/') ? leads_to : folder_path + '/' + leads_to;
    }
}

FileWriteResult kind_refused(mode_t mode) {
    if (S_ISDIR(mode))
        return system_refusal(EISDIR);
    if (S_ISFIFO(mode))
        return own_refusal(named_pipe);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return own_refusal(device_file);
    if (S_ISSOCK(mode))
        return own_refusal(socket_file);
    return {};
}

// Why the target may not be replaced; an empty result when it may. A file that the user may not
// write is refused as the shell's ">" refuses it, though replacing it needs only the folder.
FileWriteResult refusal_of_target(const Target& target, const ReplacementRules& rules) {
    if (!target.exists)
        return {};
    if (FileWriteResult refused = kind_refused(target.status.st_mode); !refused.written())
        return refused;
    if (::faccessat(target.folder.get(), target.name.constData(), W_OK,
                    AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return system_refusal(errno);
    // A file is written anew and renamed into place, so that no failure costs the old content;
    // its other names would keep the old content. Written in place instead, as cp writes, every
    // name would show the new content, but a failure on the way would leave none whole.
    if (target.status.st_nlink > 1)
        return own_refusal(other_names);
    if (target.through_link && rules.linked_name_ending != nullptr) {
        const QByteArray ending(rules.linked_name_ending);
        if (!target.name.toLower().endsWith(ending.toLower()))
            return own_refusal(link_to_other_name, QString::fromUtf8(ending));
    }
    return {};
}

// The path as the system's bytes, or why it cannot be: see the header.
FileWriteResult native_path(const QString& path, QByteArray& native) {
    if (path.contains(QChar::ReplacementCharacter) || !path.isValidUtf16())
        return own_refusal(unreadable_name);
    native = path.toUtf8();
    return {};
}

// ---------------------------------------------------------------------------------------------
// The new file.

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

// The new file beside the target: made under a name that no file has, and removed unless it has
// taken the target's place, on a failure and on an exception from the content's writer too.
class NewFile {
public:
    explicit NewFile(const Target& target) : target_(target) {}
    ~NewFile() {
        if (made_ && !placed_)
            ::unlinkat(target_.folder.get(), name_.constData(), 0);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Makes the file, private until it is complete; returns its descriptor, or -1 with errno
    // set. Each name is left to the signals' removal before the file is made, so that no moment
    // passes with the file there and the removal not yet told; the one that O_EXCL finds taken
    // is withdrawn again at once.
    int make() {
        const mode_t mode = target_.exists ? 0600 : 0666;
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_ = new_file_name(target_.name);
            unfinished_.emplace(target_.folder.get(), name_.constData());
            const int descriptor =
                ::openat(target_.folder.get(), name_.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
            if (descriptor >= 0) {
                made_ = true;
                return descriptor;
            }
            const int error = errno;
            unfinished_.reset();
            if (error != EEXIST) {
                errno = error;
                return -1;
            }
        }
        errno = EEXIST;
        return -1;
    }

    // The complete file takes the target's place in one step.
    int take_place() {
        if (::renameat(target_.folder.get(), name_.constData(), target_.folder.get(),
                       target_.name.constData()) != 0)
            return errno;
        placed_ = true;
        return 0;
    }

private:
    const Target& target_;
    QByteArray name_;
    std::optional<UnfinishedFile> unfinished_;
    bool made_ = false;
    bool placed_ = false;
};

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
        const QString reason = write_content(device);
        if (const int error = device.write_gathered(); error != 0)
            return system_refusal(error);
        return {0, reason, {}};
    } catch (const std::bad_alloc&) {
        return system_refusal(ENOMEM);
    }
}

// The old file's owner and group where the user may give them (root may; any user may give a
// group of their own to a file of their own), then its mode: a change of owner clears the
// set-user and set-group bits.
FileWriteResult keep_owner_and_mode(int descriptor, const struct stat& old_file) {
    if (::fchown(descriptor, old_file.st_uid, old_file.st_gid) != 0)
        ::fchown(descriptor, static_cast<uid_t>(-1), old_file.st_gid);
    if (::fchmod(descriptor, old_file.st_mode & 07777) != 0)
        return system_refusal(errno);
    return {};
}

// Fills the new file, gives it the old one's metadata, and flushes and closes it: an empty
// result, or what stopped it.
FileWriteResult complete(Descriptor file, const Target& target,
                         const ContentWriter& write_content) {
    FileWriteResult result = fill(file.get(), write_content);
    if (result.written() && target.exists)
        result = keep_owner_and_mode(file.get(), target.status);
    if (result.written() && ::fsync(file.get()) != 0)
        result = system_refusal(errno);
    // A network file system may report a failed write only now.
    if (::close(file.release()) != 0 && result.written() && errno != EINTR)
        result = system_refusal(errno);
    return result;
}

} // namespace

QString error_text(int error_number) {
    for (const ErrorText& known : error_texts) {
        if (known.error_number == error_number)
            return QString::fromUtf16(known.text);
    }
    return QStringLiteral("Ошибка системы %1: %2")
        .arg(error_number)
        .arg(QString::fromLocal8Bit(std::strerror(error_number)));
}

QString command_line_reason(const FileWriteResult& result) {
    if (result.error_number == 0)
        return result.note.isEmpty() ? result.reason : result.note;
    const QString words = QString::fromLocal8Bit(std::strerror(result.error_number));
    return result.note.isEmpty() ? words : QStringLiteral("%1 (%2)").arg(words, result.note);
}

FileWriteResult refusal_of_path(const QByteArray& path) {
    Target target;
    if (FileWriteResult refused = find_target(path, target); !refused.written())
        return refused;
    return refusal_of_target(target, {});
}

FileWriteResult refusal_of_path(const QString& path) {
    QByteArray native;
    if (FileWriteResult refused = native_path(path, native); !refused.written())
        return refused;
    return refusal_of_path(native);
}

QString reason_path_cannot_take_file(const QString& path) {
    return refusal_of_path(path).reason;
}

FileWriteResult replace_file(const QByteArray& path, const ContentWriter& write_content,
                             const ReplacementRules& rules) {
    Target target;
    if (FileWriteResult refused = find_target(path, target); !refused.written())
        return refused;
    if (FileWriteResult refused = refusal_of_target(target, rules); !refused.written())
        return refused;
    // 1. A new file beside the target, private until it is complete.
    NewFile new_file(target);
    Descriptor file(new_file.make());
    if (!file.valid())
        return system_refusal(errno);
    // 2. Every byte written and on the disk, with the old file's owner and mode.
    if (FileWriteResult completed = complete(std::move(file), target, write_content);
        !completed.written())
        return completed;
    // 3. The complete file takes the old one's place in one step.
    if (const int error = new_file.take_place(); error != 0)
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
        return QString();
    });
}

} // namespace platform

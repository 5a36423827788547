// The checks on where a write may go, and the texts of the writer's own refusals.
#include "platform/files/write_target.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>

namespace platform {

namespace {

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

// How many links a path may lead through before it counts as a loop, as the kernel counts.
constexpr int link_depth_limit = 40;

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

// A walk along a path a name at a time, from the folder where it stands, as the kernel walks it
// for an open; but every link on the way is read here and followed only where the kernel's rule
// allows (may_follow). A link before the last name leads a write as far astray as one in the
// last name, and a machine where fs.protected_symlinks is 0 would follow it without a look.
class PathWalk {
public:
    // Stands at the start of the path: in the root folder, or in the working one.
    FileWriteResult start(const QByteArray& path) {
        rest_ = path;
        return stand_in(path.startsWith('/') ? "/" : ".");
    }

    // Goes through every folder before the last name, following the links among them. A path
    // that ends in a slash has no last name: it names a folder.
    FileWriteResult walk_to_last_name() {
        for (;;) {
            while (rest_.startsWith('/'))
                rest_.remove(0, 1);
            if (rest_.isEmpty())
                return system_refusal(EISDIR);
            const qsizetype slash = rest_.indexOf('/');
            if (slash < 0)
                return {};
            const QByteArray name = rest_.left(slash);
            rest_.remove(0, slash);
            if (FileWriteResult refused = enter(name); !refused.written())
                return refused;
        }
    }

    // The last name, in the folder where the walk stands.
    const QByteArray& last_name() const { return rest_; }
    int folder() const { return folder_.get(); }
    Descriptor take_folder() { return std::move(folder_); }

    // Follows the link of that name in the folder where the walk stands, where the rule allows
    // it: the walk goes on along what the link says, then along the rest.
    FileWriteResult follow_link(const QByteArray& name, const struct stat& link,
                                const QByteArray& rest) {
        if (++links_followed_ > link_depth_limit)
            return system_refusal(ELOOP);
        struct stat folder_status {};
        if (::fstat(folder_.get(), &folder_status) != 0)
            return system_refusal(errno);
        if (!may_follow(link, folder_status))
            return own_refusal(link_of_another_user);
        char leads_to[PATH_MAX];
        const ssize_t length = ::readlinkat(folder_.get(), name.constData(), leads_to, PATH_MAX);
        if (length < 0)
            return system_refusal(errno);
        if (length == PATH_MAX)
            return system_refusal(ENAMETOOLONG);
        rest_ = QByteArray(leads_to, length) + rest;
        return rest_.startsWith('/') ? stand_in("/") : FileWriteResult{};
    }

private:
    FileWriteResult stand_in(const char* folder) {
        folder_ = Descriptor(::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
        return folder_.valid() ? FileWriteResult{} : system_refusal(errno);
    }

    // Goes into the folder of that name, or along the link of that name. A link that takes the
    // folder's place meanwhile is not followed unread: O_NOFOLLOW.
    FileWriteResult enter(const QByteArray& name) {
        Descriptor inner(::openat(folder_.get(), name.constData(),
                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.valid()) {
            folder_ = std::move(inner);
            return {};
        }
        const int error = errno;
        struct stat status {};
        if (error != ENOTDIR ||
            ::fstatat(folder_.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(status.st_mode))
            return system_refusal(error);
        return follow_link(name, status, rest_);
    }

    Descriptor folder_;
    QByteArray rest_;
    int links_followed_ = 0;
};

} // namespace

FileWriteResult find_target(const QByteArray& path, Target& target) {
    if (path.isEmpty())
        return system_refusal(ENOENT);
    PathWalk walk;
    if (FileWriteResult refused = walk.start(path); !refused.written())
        return refused;
    for (bool through_link = false;; through_link = true) {
        if (FileWriteResult refused = walk.walk_to_last_name(); !refused.written())
            return refused;
        const QByteArray name = walk.last_name();
        struct stat status {};
        if (::fstatat(walk.folder(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return system_refusal(errno);
            // As cp does: a link that leads nowhere would make a file wherever it points.
            if (through_link)
                return own_refusal(link_to_nothing);
            target = {walk.take_folder(), name, false, false, {}};
            return {};
        }
        if (!S_ISLNK(status.st_mode)) {
            target = {walk.take_folder(), name, through_link, true, status};
            return {};
        }
        if (FileWriteResult refused = walk.follow_link(name, status, {}); !refused.written())
            return refused;
    }
}

// A file that the user may not write is refused as the shell's ">" refuses it, though replacing
// it needs only the folder.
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

FileWriteResult native_path(const QString& path, QByteArray& native) {
    if (path.contains(QChar::ReplacementCharacter) || !path.isValidUtf16())
        return own_refusal(unreadable_name);
    native = path.toUtf8();
    return {};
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

} // namespace platform

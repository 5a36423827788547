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

// How many links deep a path is followed before it counts as a loop, as the kernel counts.
constexpr int link_depth_limit = 40;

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

} // namespace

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

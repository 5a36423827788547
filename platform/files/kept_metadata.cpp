// The old file's owner, group, mode, access control list and user attributes given to the new
// file that replaces it, with libacl and libattr, the code that cp and mv keep them with.
#include "platform/files/kept_metadata.h"

#include "platform/files/write_target.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/acl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// A name under /proc that reaches the very file of a descriptor, whatever its name is by now,
// for libacl's and libattr's calls that take a name: the old file that the user may not read is
// open only as a path (O_PATH), which their calls on a descriptor do not take.
QByteArray descriptor_path(int descriptor) {
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(descriptor);
}

// The old file, open to read what it carries beside its bytes: for reading, as any reader opens
// it (where another program holds a lease on it, a file server for its clients, the open waits
// until the lease is let go), or, where the user may write it but not read it, as a path alone.
struct OldFile {
    Descriptor descriptor;
    bool readable = false;
    struct stat status {};
};

FileWriteResult open_old_file(int folder, const QByteArray& name, OldFile& old_file) {
    // A regular file is opened; a FIFO or a device in its place since it was looked at is not.
    struct stat status {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return system_refusal(errno);
    if (!S_ISREG(status.st_mode))
        return system_refusal(ENOENT);
    old_file.descriptor = Descriptor(
        ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    old_file.readable = old_file.descriptor.valid();
    if (!old_file.readable && errno == EACCES)
        old_file.descriptor =
            Descriptor(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!old_file.descriptor.valid() || ::fstat(old_file.descriptor.get(), &old_file.status) != 0)
        return system_refusal(errno);
    return S_ISREG(old_file.status.st_mode) ? FileWriteResult{} : system_refusal(ENOENT);
}

// Why something of the old file was not given to the new one: what, and the system's error.
FileWriteResult not_kept(int error_number, const char16_t* what, const char* note) {
    const int error = error_number != 0 ? error_number : EIO;
    return {error, QString::fromUtf16(what) + QStringLiteral(": ") + error_text(error),
            QString::fromLatin1(note)};
}

constexpr char16_t access_list_not_kept[] =
    u"Список доступа (ACL) прежнего файла не удалось передать новому";
constexpr char access_list_not_kept_note[] =
    "the old file's access control list (ACL) could not be given to the new file";
constexpr char16_t attributes_not_kept[] =
    u"Атрибуты user.* прежнего файла не удалось передать новому";
constexpr char attributes_not_kept_note[] =
    "the old file's user.* attributes could not be given to the new file";

// The attributes that go along: those of the user. namespace, but for the ones that
// /etc/xattr.conf says to skip. The others are the system's (an ACL goes its own way), or need
// privileges, or name the file's place on its disk.
int is_user_attribute(const char* name, error_context* context) {
    return std::strncmp(name, "user.", 5) == 0 &&
           attr_copy_action(name, context) != ATTR_ACTION_SKIP;
}

// Whether the file has an attribute of the user. namespace: the kernel lists their names to
// anyone, and shows their values only to a reader.
bool has_user_attributes(const QByteArray& path) {
    const ssize_t size = ::listxattr(path.constData(), nullptr, 0);
    if (size <= 0)
        return false;
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t listed = ::listxattr(path.constData(), names.data(), names.size());
    for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
        if (std::strncmp(&names[at], "user.", 5) == 0)
            return true;
    }
    return false;
}

// The old owner and group where the user may give them: root may; any user may give a group of
// their own to a file of their own. Neither given, the new file stays the user's own, in the
// user's group.
void keep_owner(int new_file, const struct stat& old_file) {
    if (::fchown(new_file, old_file.st_uid, old_file.st_gid) != 0 &&
        ::fchown(new_file, static_cast<uid_t>(-1), old_file.st_gid) != 0) {
        // Neither may be given: see keep_mode for what the new file's group may do then.
    }
}

// The user attributes, while the new file is still the user's own to write: with a mode that
// denies its owner the write, only root could set them. Of a file that the user may not read,
// the kernel lists their names but shows no value: without any, there is nothing to keep.
FileWriteResult keep_user_attributes(const OldFile& old_file, int new_file) {
    if (!old_file.readable)
        return has_user_attributes(descriptor_path(old_file.descriptor.get()))
                   ? not_kept(EACCES, attributes_not_kept, attributes_not_kept_note)
                   : FileWriteResult{};
    errno = 0;
    if (::attr_copy_fd("old", old_file.descriptor.get(), "new", new_file, is_user_attribute,
                       nullptr) != 0)
        return not_kept(errno, attributes_not_kept, attributes_not_kept_note);
    return {};
}

// The old file's access control list, which gives the new file its permission bits too: the
// list itself where the old file has one beyond its mode, else the mode's bits, and never the
// list that the new file took from its folder's default list.
FileWriteResult keep_access_list(const OldFile& old_file, int new_file) {
    errno = 0;
    const int copied =
        old_file.readable
            ? ::perm_copy_fd("old", old_file.descriptor.get(), "new", new_file, nullptr)
            : ::perm_copy_file(descriptor_path(old_file.descriptor.get()).constData(),
                               descriptor_path(new_file).constData(), nullptr);
    if (copied != 0)
        return not_kept(errno, access_list_not_kept, access_list_not_kept_note);
    return {};
}

// In a group that is not the old file's, the new file's group members had what others had, and
// get no more: the owning group's entry of the list (the mode's group bits, where the file system
// keeps no list) keeps only what others may do.
FileWriteResult narrow_group_rights(int new_file, mode_t mode) {
    acl_t list = ::acl_get_fd(new_file);
    if (list == nullptr && errno == ENOTSUP)
        return ::fchmod(new_file, mode & ~(S_IRWXG & ~(mode << 3))) == 0 ? FileWriteResult{}
                                                                         : system_refusal(errno);
    if (list == nullptr)
        return not_kept(errno, access_list_not_kept, access_list_not_kept_note);
    acl_permset_t group = nullptr;
    acl_permset_t others = nullptr;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(list, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        ::acl_get_tag_type(entry, &tag);
        if (tag == ACL_GROUP_OBJ)
            ::acl_get_permset(entry, &group);
        else if (tag == ACL_OTHER)
            ::acl_get_permset(entry, &others);
    }
    for (const acl_perm_t right : {ACL_READ, ACL_WRITE, ACL_EXECUTE}) {
        if (group != nullptr && others != nullptr && ::acl_get_perm(others, right) != 1)
            ::acl_delete_perm(group, right);
    }
    const bool set = ::acl_set_fd(new_file, list) == 0;
    const int error = errno;
    ::acl_free(list);
    return set ? FileWriteResult{}
               : not_kept(error, access_list_not_kept, access_list_not_kept_note);
}

// The set-user, set-group and sticky bits beside the permission bits that the list gave: the
// first two only where the owner or the group is the old file's, as the kernel clears them when
// another user writes a file.
FileWriteResult keep_mode(int new_file, const struct stat& old_file) {
    struct stat now {};
    if (::fstat(new_file, &now) != 0)
        return system_refusal(errno);
    mode_t special = old_file.st_mode & (S_ISUID | S_ISGID | S_ISVTX);
    if (now.st_uid != old_file.st_uid)
        special &= ~S_ISUID;
    if (now.st_gid != old_file.st_gid) {
        special &= ~S_ISGID;
        if (FileWriteResult narrowed = narrow_group_rights(new_file, now.st_mode);
            !narrowed.written())
            return narrowed;
        if (::fstat(new_file, &now) != 0)
            return system_refusal(errno);
    }
    if (::fchmod(new_file, (now.st_mode & 0777) | special) != 0)
        return system_refusal(errno);
    return {};
}

} // namespace

FileWriteResult keep_old_metadata(int new_file, int folder, const QByteArray& old_name) {
    OldFile old_file;
    if (FileWriteResult refused = open_old_file(folder, old_name, old_file); !refused.written())
        return refused;
    // 1. The owner and group, first: a change of owner clears the set-user and set-group bits.
    keep_owner(new_file, old_file.status);
    // 2. The user attributes, then the access control list with the permission bits, then the
    // bits beside them.
    if (FileWriteResult refused = keep_user_attributes(old_file, new_file); !refused.written())
        return refused;
    if (FileWriteResult refused = keep_access_list(old_file, new_file); !refused.written())
        return refused;
    return keep_mode(new_file, old_file.status);
}

} // namespace platform

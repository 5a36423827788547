// Replacing a file as carefully as the shell's ">" and cp do, with each fault made for real:
// links that another user plants in a shared sticky folder, in the last name or before it, files
// that the user may not write, a file with a second name, what the old file carries beside its
// bytes (owner, group, mode, access control list, user attributes), a name that is no UTF-8, a
// file size limit, memory that runs out, and every signal that ends the process while the new file
// is written. Each through the picture writer that the command line uses and through the window's
// save command, and printing to a file where the write is reached another way. The cases with
// another user need root, and those with access lists a file system that has them; they say so
// when they are skipped.
#include "platform/files/file_replacement.h"
#include "platform/files/picture_file.h"
#include "platform/frame/print_command.h"
#include "platform/frame/save_command.h"
#include "platform/window_services.h"
#include "tests/harness/files.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/picture_commands.h"
#include "tests/harness/surface.h"
#include "tests/harness/texts.h"
#include "tests/harness/threads.h"
#include "tests/harness/tools.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <grp.h>
#include <iostream>
#include <malloc.h>
#include <optional>
#include <pwd.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace harness;

// ---------------------------------------------------------------------------------------------
// Files, folders and users.

// Files are named by their bytes here, since some of the names are no UTF-8.
QByteArray content_of(const QByteArray& path) {
    const int descriptor = ::open(path.constData(), O_RDONLY);
    if (descriptor < 0)
        return "(no file)";
    QByteArray content;
    char block[65536];
    for (ssize_t got; (got = ::read(descriptor, block, sizeof block)) > 0;)
        content.append(block, got);
    ::close(descriptor);
    return content;
}

void put(const QByteArray& path, const QByteArray& content, mode_t mode = 0644) {
    ::unlink(path.constData());
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, mode);
    ASSERT_GE(descriptor, 0) << path.constData() << ": " << std::strerror(errno);
    ASSERT_EQ(::write(descriptor, content.constData(), content.size()), content.size());
    ::close(descriptor);
    ASSERT_EQ(::chmod(path.constData(), mode), 0);
}

struct stat status_of(const QByteArray& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.constData(), &status), 0) << path.constData();
    return status;
}

// Every name in the folder, the hidden ones too, so that a new file left behind shows.
QStringList names_in(const QByteArray& folder) {
    QStringList names;
    DIR* listing = ::opendir(folder.constData());
    EXPECT_NE(listing, nullptr) << folder.constData();
    if (listing == nullptr)
        return names;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QString::fromUtf8(entry->d_name);
    }
    ::closedir(listing);
    names.sort();
    return names;
}

const passwd* nobody() {
    return ::getpwnam("nobody");
}

bool is_root() {
    return ::geteuid() == 0 && nobody() != nullptr;
}

constexpr const char* needs_root =
    "needs root, to act as another user (nobody) and to give files to that user; run as root";

// Runs a command as the user nobody, through runuser, as a user on the machine would (spawned by
// run_tool, not through QProcess: see there).
void run_as_nobody(const QStringList& command) {
    const ToolRun run = run_tool(QStringList{"runuser", "-u", "nobody", "--"} + command);
    ASSERT_TRUE(run.succeeded()) << command.join(' ').toStdString() << ": "
                                 << run.errors.toStdString();
}

// Runs one of the system's tools on the test's files, which must succeed.
void run_to_success(const QStringList& command) {
    const ToolRun run = run_tool(command);
    ASSERT_TRUE(run.succeeded()) << command.join(' ').toStdString() << ": "
                                 << run.errors.toStdString();
}

int remove_entry(const char* path, const struct stat*, int kind, FTW*) {
    return kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

// A folder of the test's own that the user nobody may enter, removed with all it holds.
class OpenFolder {
public:
    OpenFolder() : root_(QDir::tempPath().toUtf8() + "/replacing_files_test-XXXXXX") {
        EXPECT_NE(::mkdtemp(root_.data()), nullptr);
        ::chmod(root_.constData(), 0755);
    }
    ~OpenFolder() { remove(); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    QByteArray path(const char* name = nullptr) const {
        return name == nullptr ? root_ : root_ + '/' + name;
    }
    // For a process that ends by _Exit, which runs no destructor.
    void remove() const { ::nftw(root_.constData(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }
    QByteArray folder(const char* name, mode_t mode) const {
        const QByteArray made = path(name);
        EXPECT_EQ(::mkdir(made.constData(), mode), 0);
        EXPECT_EQ(::chmod(made.constData(), mode), 0);
        return made;
    }

private:
    QByteArray root_;
};

// While it lives, this process acts as the user nobody: the kernel checks its every access as
// that user's. Root can take its own identity back since only the effective one changes. The
// change of identity makes the kernel hide the process's own /proc/self/fd from it, as it does
// for a program that changes users; a process that a user starts sees its own.
class ActingAsNobody {
public:
    ActingAsNobody() {
        saved_groups_.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
        EXPECT_EQ(::getgroups(static_cast<int>(saved_groups_.size()), saved_groups_.data()),
                  static_cast<int>(saved_groups_.size()));
        EXPECT_EQ(::setgroups(0, nullptr), 0);
        EXPECT_EQ(::setegid(nobody()->pw_gid), 0);
        EXPECT_EQ(::seteuid(nobody()->pw_uid), 0);
        EXPECT_EQ(::prctl(PR_SET_DUMPABLE, 1), 0);
    }
    ~ActingAsNobody() {
        EXPECT_EQ(::seteuid(0), 0);
        EXPECT_EQ(::setegid(0), 0);
        EXPECT_EQ(::setgroups(saved_groups_.size(), saved_groups_.data()), 0);
        EXPECT_EQ(::prctl(PR_SET_DUMPABLE, 1), 0);
    }
    ActingAsNobody(const ActingAsNobody&) = delete;
    ActingAsNobody& operator=(const ActingAsNobody&) = delete;

private:
    std::vector<gid_t> saved_groups_;
};

// ---------------------------------------------------------------------------------------------
// The two writers: the picture writer of the command line, and the window's save command.

// The surface that the save command writes, without a window, drawn on a thread of its own as the
// program draws: noise, pixel by pixel.
void draw_noise_without_window(int width, int height) {
    run_on_program_thread([=] {
        ASSERT_TRUE(open_windowless_surface(width, height));
        std::uint32_t noise = 12345;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                noise = noise * 1664525 + 1013904223;
                set_pen_colour(noise >> 8);
                move_pen_to(x, y);
                line_to(x, y);
            }
        }
    });
}

// What a write came to: whether it was written, and the reason as the writer gave it.
struct Outcome {
    bool written = false;
    int error_number = 0;
    QString reason; // for the window: the message box's text; empty when none was shown
};

// Writes the surface as the command line does, by the path's bytes.
Outcome write_by_command_line_writer(const QByteArray& path) {
    const platform::FileWriteResult result = platform::write_picture_file(
        surface_copy(), path, platform::picture_format_for(QString::fromUtf8(path)));
    return {result.written(), result.error_number, result.reason};
}

// Saves as "Сохранить" does once a name is chosen, and reads the message box it shows.
Outcome save_in_window(const QString& path) {
    Outcome outcome;
    const Boxes boxes = boxes_shown_by([&] { outcome.written = platform::save_surface(path); });
    EXPECT_LE(boxes.size(), 1u);
    if (!boxes.empty())
        outcome.reason = boxes.front().text;
    return outcome;
}

Outcome save_in_window(const QByteArray& path) {
    return save_in_window(QString::fromUtf8(path));
}

// Prints the surface to a PDF file as "Печать" does once the file is chosen, and reads the box.
Outcome print_to_file(const QByteArray& path) {
    Outcome outcome;
    QPrinter printer(QPrinter::HighResolution);
    const Boxes boxes = boxes_shown_by(
        [&] { outcome.written = platform::print_surface(pdf_printer(printer, path)); });
    EXPECT_LE(boxes.size(), 1u);
    if (!boxes.empty())
        outcome.reason = boxes.front().text;
    return outcome;
}

struct Writer {
    const char* name;
    std::function<Outcome(const QByteArray& path)> write;
};

// The writers of pictures, whose names say their format.
const Writer writers[] = {
    {"the picture writer", write_by_command_line_writer},
    {"the save command", [](const QByteArray& path) { return save_in_window(path); }},
};

// Every way to a written file: the pictures' and a page printed to a file, which reaches the
// writer with the whole page made first.
const Writer writers_of_any_file[] = {
    writers[0], writers[1], {"printing to a file", print_to_file}};

const Writer& writer_named(const QString& name) {
    for (const Writer& writer : writers_of_any_file) {
        if (name == QLatin1StringView(writer.name))
            return writer;
    }
    ADD_FAILURE() << "no writer " << name.toStdString();
    return writers[0];
}

class ReplacingFiles : public testing::Test {
protected:
    static void SetUpTestSuite() { draw_noise_without_window(41, 29); }
};

// ---------------------------------------------------------------------------------------------
// Links.

// The folders where the link tests plant their links: a shared sticky folder of root's, as /tmp
// is; a sticky one of nobody's; one that anyone may write, but not sticky; root's own; and the
// victim's, which a link may not reach.
struct LinkFolders {
    explicit LinkFolders(const OpenFolder& place)
        : shared(place.folder("shared", 01777)), theirs(place.folder("theirs", 0755)),
          open(place.folder("open", 0777)), own(place.folder("own", 0755)),
          victim(place.folder("victim", 0700)) {
        EXPECT_EQ(::chown(theirs.constData(), nobody()->pw_uid, nobody()->pw_gid), 0);
        EXPECT_EQ(::chmod(theirs.constData(), 01777), 0);
    }
    // The names in all of them, to tell that a write made or left none.
    QStringList names() const {
        QStringList names;
        for (const QByteArray* folder : {&shared, &theirs, &open, &own, &victim})
            names << names_in(*folder);
        return names;
    }
    QByteArray shared, theirs, open, own, victim;
};

// Makes the link as the user named, "root" (this process) or "nobody".
void make_link(const char* made_by, const QByteArray& leads_to, const QByteArray& link) {
    if (std::strcmp(made_by, "root") == 0)
        ASSERT_EQ(::symlink(leads_to.constData(), link.constData()), 0);
    else
        run_as_nobody({"ln", "-s", QString::fromUtf8(leads_to), QString::fromUtf8(link)});
}

TEST_F(ReplacingFiles, LinksAreFollowedOnlyWhereTheKernelWouldFollowThemForAWrite) {
    if (!is_root())
        GTEST_SKIP() << needs_root;
    const OpenFolder place;
    const LinkFolders folders(place);
    const QByteArray &shared = folders.shared, &theirs = folders.theirs, &open = folders.open,
                     &own = folders.own, &victim = folders.victim;
    const QByteArray picture = victim + "/picture.png";
    const QByteArray settings = victim + "/important.conf";
    const QByteArray old_picture = "the victim's old picture";
    const QByteArray secret = "secret";

    struct LinkCase {
        const char* what;
        QByteArray link;
        const char* made_by; // "root" or "nobody"
        QByteArray leads_to;
        const char* refusal; // the window's reason; null: the target is replaced
    };
    const LinkCase cases[] = {
        {"another user's link in root's sticky shared folder", shared + "/report.png", "nobody",
         picture, "Отказано в доступе"},
        {"another user's link to a file that is no picture", shared + "/settings.png", "nobody",
         settings, "Отказано в доступе"},
        {"root's own link in the shared folder", shared + "/mine.png", "root", picture, nullptr},
        {"a link of the sticky folder's owner", theirs + "/theirs.png", "nobody", picture, nullptr},
        {"another user's link in a folder that is not sticky", open + "/open.png", "nobody",
         picture, nullptr},
        {"a link by a name that names a picture to one that does not", own + "/conf.png", "root",
         settings, "не кончается на «.png»"},
        {"a link that leads nowhere", own + "/dangling.png", "root", victim + "/new.png",
         "Ссылка ведёт к файлу, которого нет"},
        {"root's link to another user's link in the shared folder", own + "/chain.png", "root",
         shared + "/report.png", "Отказано в доступе"},
    };
    for (const LinkCase& link : cases)
        make_link(link.made_by, link.leads_to, link.link);

    for (const Writer& writer : writers) {
        for (const LinkCase& link : cases) {
            SCOPED_TRACE(std::string(writer.name) + ": " + link.what);
            put(picture, old_picture);
            put(settings, secret);
            const QStringList names_before = folders.names();
            const Outcome outcome = writer.write(link.link);
            EXPECT_TRUE(S_ISLNK(status_of(link.link).st_mode)) << "the link itself is kept";
            EXPECT_EQ(content_of(settings), secret);
            EXPECT_EQ(folders.names(), names_before) << "a new file was left, or one was made";
            if (link.refusal == nullptr) {
                EXPECT_TRUE(outcome.written) << outcome.reason.toStdString();
                EXPECT_TRUE(content_of(picture).startsWith("\x89PNG"))
                    << "the link's target is replaced";
                continue;
            }
            EXPECT_FALSE(outcome.written);
            EXPECT_TRUE(outcome.reason.contains(QString::fromUtf8(link.refusal)))
                << outcome.reason.toStdString();
            EXPECT_EQ(content_of(picture), old_picture);
        }
    }
}

// A link before the last name leads a write as far astray as one in the last name: the kernel's
// rule for links in a shared sticky folder holds for every link on the path, whatever the machine
// sets (fs.protected_symlinks may be 0, as here), and the rest of the path is then never walked.
TEST_F(ReplacingFiles, FolderLinksOnTheWayAreFollowedOnlyWhereTheKernelWouldFollowThem) {
    if (!is_root())
        GTEST_SKIP() << needs_root;
    const OpenFolder place;
    const LinkFolders folders(place);
    const QByteArray &shared = folders.shared, &theirs = folders.theirs, &open = folders.open,
                     &own = folders.own, &victim = folders.victim;
    const QByteArray picture = victim + "/s.png";
    const QByteArray old_picture = "root's own private picture";

    struct FolderLinkCase {
        const char* what;
        QByteArray link;
        const char* made_by; // "root" or "nobody"
        QByteArray leads_to;
        QByteArray then; // the rest of the path, after the link
        bool refused;
    };
    const FolderLinkCase cases[] = {
        {"another user's folder link in root's sticky shared folder", shared + "/evdir", "nobody",
         victim, "/s.png", true},
        {"another user's link to a folder further up", shared + "/up", "nobody", place.path(),
         "/victim/s.png", true},
        {"root's relative link to another user's folder link", own + "/chain", "root",
         "../shared/evdir", "/s.png", true},
        {"root's own folder link in the shared folder", shared + "/mine", "root", victim, "/s.png",
         false},
        {"a folder link of the sticky folder's owner", theirs + "/dir", "nobody", victim, "/s.png",
         false},
        {"another user's folder link in a folder that is not sticky", open + "/dir", "nobody",
         victim, "/s.png", false},
        {"root's relative folder link, and a way back through ..", own + "/back", "root",
         "../victim/../victim", "/./s.png", false},
    };
    for (const FolderLinkCase& link : cases)
        make_link(link.made_by, link.leads_to, link.link);

    for (const Writer& writer : writers_of_any_file) {
        for (const FolderLinkCase& link : cases) {
            SCOPED_TRACE(std::string(writer.name) + ": " + link.what);
            put(picture, old_picture, 0600);
            const QStringList names_before = folders.names();
            const Outcome outcome = writer.write(link.link + link.then);
            EXPECT_EQ(folders.names(), names_before) << "a new file was left, or one was made";
            if (!link.refused) {
                EXPECT_TRUE(outcome.written) << outcome.reason.toStdString();
                EXPECT_NE(content_of(picture), old_picture) << "the file is replaced";
                continue;
            }
            EXPECT_FALSE(outcome.written);
            EXPECT_TRUE(outcome.reason.contains(QStringLiteral("её создал другой пользователь")))
                << outcome.reason.toStdString();
            EXPECT_EQ(content_of(picture), old_picture);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Files that the user may not write, and what a replaced file keeps.

TEST_F(ReplacingFiles, FileThatTheUserMayNotWriteIsNotReplaced) {
    if (!is_root())
        GTEST_SKIP() << needs_root;
    const OpenFolder place;
    const QByteArray theirs = place.folder("theirs", 0755);
    ASSERT_EQ(::chown(theirs.constData(), nobody()->pw_uid, nobody()->pw_gid), 0);
    const QByteArray open = place.folder("open", 0777);
    const QByteArray read_only = theirs + "/read-only.bmp";
    const QByteArray roots = open + "/roots.bmp";
    const QByteArray old_content = "an old picture";

    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        put(read_only, old_content, 0444);
        ASSERT_EQ(::chown(read_only.constData(), nobody()->pw_uid, nobody()->pw_gid), 0);
        put(roots, old_content, 0644);
        for (const QByteArray& path : {read_only, roots}) {
            SCOPED_TRACE(path.constData());
            Outcome outcome;
            {
                const ActingAsNobody acting;
                outcome = writer.write(path);
            }
            EXPECT_FALSE(outcome.written);
            EXPECT_TRUE(outcome.reason.contains(QStringLiteral("Отказано в доступе")))
                << outcome.reason.toStdString();
            EXPECT_EQ(content_of(path), old_content);
        }
        EXPECT_EQ(status_of(roots).st_uid, 0u);
        EXPECT_EQ(names_in(theirs), QStringList{"read-only.bmp"});
        EXPECT_EQ(names_in(open), QStringList{"roots.bmp"});
        // Root may write any file, as with the shell's ">"; the file keeps its mode.
        EXPECT_TRUE(writer.write(read_only).written);
        EXPECT_NE(content_of(read_only), old_content);
        EXPECT_EQ(status_of(read_only).st_mode & 07777, 0444u);
    }
}

TEST_F(ReplacingFiles, ReplacedFileKeepsItsOwnerGroupAndMode) {
    const OpenFolder place;
    struct Kept {
        const char* what;
        mode_t mode;
        bool nobodys; // the file belongs to nobody and its group; root writes it
    };
    const Kept cases[] = {
        {"a private file", 0600, false},
        {"a file the group may write, with its group's bit for new files", 02664, false},
        {"a file that others may only read", 0604, false},
        {"another user's file written by root", 0640, true},
        {"another user's read-only file written by root", 0444, true},
    };
    for (const Writer& writer : writers) {
        for (const Kept& kept : cases) {
            SCOPED_TRACE(std::string(writer.name) + ": " + kept.what);
            if (kept.nobodys && !is_root()) {
                std::cout << "[ SKIPPED  ] " << kept.what << ": " << needs_root << "\n";
                continue;
            }
            const QByteArray path = place.path("kept.bmp");
            put(path, "old", kept.mode);
            const uid_t owner = kept.nobodys ? nobody()->pw_uid : ::geteuid();
            const gid_t group = kept.nobodys ? nobody()->pw_gid : ::getegid();
            ASSERT_EQ(::chown(path.constData(), owner, group), 0);
            ASSERT_EQ(::chmod(path.constData(), kept.mode), 0);
            ASSERT_TRUE(writer.write(path).written);
            const struct stat status = status_of(path);
            EXPECT_NE(content_of(path), "old");
            EXPECT_EQ(status.st_uid, owner);
            EXPECT_EQ(status.st_gid, group);
            EXPECT_EQ(status.st_mode & 07777, kept.mode);
            EXPECT_EQ(names_in(place.path()), QStringList{"kept.bmp"});
        }
    }
}

// A folder whose file system keeps access control lists and user attributes: the test's own in
// the temporary folder where that one does, else a small disk of its own (root), or the reason
// why there is none.
class FolderWithAccessLists {
public:
    FolderWithAccessLists() {
        why_not_ = why_no_access_lists_in(QString::fromUtf8(place_.path()));
        if (why_not_.empty())
            return;
        disk_.emplace(4096);
        if (!disk_->why_not().empty()) {
            why_not_ += "; and " + disk_->why_not();
            return;
        }
        ::chmod(native(disk_->path()).constData(), 0755);
        if (const std::string on_disk = why_no_access_lists_in(disk_->path()); !on_disk.empty())
            why_not_ += "; and on a tmpfs: " + on_disk;
        else
            why_not_.clear();
    }

    // Empty when the folder has what the test needs.
    const std::string& why_not() const { return why_not_; }
    QByteArray path() const { return disk_ ? native(disk_->path()) : place_.path(); }

private:
    OpenFolder place_;
    std::optional<SmallDisk> disk_;
    std::string why_not_;
};

// What a replaced file keeps beside its bytes, as cp --preserve=all keeps it, made with setfacl
// and setfattr and read back with getfacl and getfattr: its access control list (with one, the
// mode's group bits are the list's mask, so that the mode alone would give the owning group what
// the list gives others) and its attributes of the user. namespace. A list that the new file would
// take from its folder's default list is not kept.
TEST_F(ReplacingFiles, ReplacedFileKeepsItsAccessListAndUserAttributes) {
    const FolderWithAccessLists place;
    if (!place.why_not().empty())
        GTEST_SKIP() << place.why_not();
    struct KeptCase {
        const char* what;
        mode_t mode;
        QStringList access_list;    // setfacl -m, before the attributes
        QStringList attributes;     // user.NAME=VALUE, set with setfattr
        const char* folder_default; // setfacl -d -m on the file's folder
    };
    const QString long_value(2000, u'x');
    const KeptCase cases[] = {
        {"a user's entry that may write, while the owning group may only read",
         0640,
         {"u:daemon:rw-"},
         {"user.note=kept"},
         nullptr},
        {"a group's entry beyond a narrower mask", 0660, {"g:daemon:rw-", "m::r--"}, {}, nullptr},
        {"attributes without a list, one of them long",
         0604,
         {},
         {"user.a=1", "user.long=" + long_value},
         nullptr},
        {"a file without a list in a folder whose default list the new file would take",
         0644,
         {},
         {},
         "u:daemon:rwx"},
    };
    for (const Writer& writer : writers_of_any_file) {
        for (const KeptCase& kept : cases) {
            SCOPED_TRACE(std::string(writer.name) + ": " + kept.what);
            const QByteArray folder = place.path() + "/case";
            ::nftw(folder.constData(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
            ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
            if (kept.folder_default != nullptr)
                run_to_success({"setfacl", "-d", "-m", kept.folder_default, folder});
            const QByteArray path = folder + "/kept.png";
            put(path, "old", kept.mode);
            // The file takes its folder's default list too; without a list of its own it has none.
            run_to_success({"setfacl", "-b", path});
            if (!kept.access_list.isEmpty())
                run_to_success({"setfacl", "-m", kept.access_list.join(u','), path});
            for (const QString& attribute : kept.attributes)
                run_to_success({"setfattr", "-n", attribute.section(u'=', 0, 0), "-v",
                                attribute.section(u'=', 1), path});
            const std::string list_before = access_list_of(path);
            const std::string attributes_before = user_attributes_of(path);
            const mode_t mode_before = status_of(path).st_mode & 07777;
            ASSERT_FALSE(list_before.empty());

            const Outcome outcome = writer.write(path);
            EXPECT_TRUE(outcome.written) << outcome.reason.toStdString();
            EXPECT_NE(content_of(path), "old");
            EXPECT_EQ(access_list_of(path), list_before);
            EXPECT_EQ(user_attributes_of(path), attributes_before);
            EXPECT_EQ(status_of(path).st_mode & 07777, mode_before);
            EXPECT_EQ(names_in(folder), QStringList{"kept.png"});
        }
    }
}

// A user who may write another's file but not give the new file its group, nor read the old
// file: the new file's group gets no more than others had, and attributes that the user may not
// read are no reason to drop them unsaid.
TEST_F(ReplacingFiles, ReplacedFileGivesNoOneMoreRightsThanTheOldOne) {
    if (!is_root())
        GTEST_SKIP() << needs_root;
    const FolderWithAccessLists place;
    if (!place.why_not().empty())
        GTEST_SKIP() << place.why_not();
    const QByteArray folder = place.path() + "/nobodys";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ASSERT_EQ(::chown(folder.constData(), nobody()->pw_uid, nobody()->pw_gid), 0);
    const QByteArray path = folder + "/shared.png";
    const std::string nobodys_group = ::getgrgid(nobody()->pw_gid)->gr_name;
    for (const Writer& writer : writers_of_any_file) {
        SCOPED_TRACE(writer.name);
        // 1. Root's file, which the group "users" may write, and nobody by its own entry.
        put(path, "old", 0664);
        ASSERT_EQ(::chown(path.constData(), 0, ::getgrnam("users")->gr_gid), 0);
        run_to_success({"setfacl", "-m", "u:nobody:rw-", path});
        Outcome outcome;
        {
            const ActingAsNobody acting;
            outcome = writer.write(path);
        }
        EXPECT_TRUE(outcome.written) << outcome.reason.toStdString();
        EXPECT_EQ(access_list_of(path), "# owner: nobody\n# group: " + nobodys_group +
                                            "\nuser::rw-\nuser:nobody:rw-\ngroup::r--\n"
                                            "mask::rw-\nother::r--");

        // 2. A file that nobody may write but not read, with an attribute: refused, and kept.
        put(path, "old", 0600);
        run_to_success({"setfacl", "-m", "u:nobody:-w-", path});
        run_to_success({"setfattr", "-n", "user.note", "-v", "kept", path});
        {
            const ActingAsNobody acting;
            outcome = writer.write(path);
        }
        EXPECT_FALSE(outcome.written);
        EXPECT_TRUE(outcome.reason.contains(QStringLiteral("Атрибуты user.*")) &&
                    outcome.reason.contains(QStringLiteral("Отказано в доступе")))
            << outcome.reason.toStdString();
        EXPECT_EQ(content_of(path), "old");
        EXPECT_EQ(user_attributes_of(path), "user.note=\"kept\"");
        EXPECT_EQ(names_in(folder), QStringList{"shared.png"});
    }
}

TEST_F(ReplacingFiles, FileWithOtherNamesIsRefusedAndEveryNameKeepsItsContent) {
    const OpenFolder place;
    const QByteArray first = place.path("first.bmp");
    const QByteArray second = place.folder("elsewhere", 0755) + "/second name";
    const QByteArray old_content = "one file under two names";
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        put(first, old_content);
        ::unlink(second.constData());
        ASSERT_EQ(::link(first.constData(), second.constData()), 0);
        const Outcome outcome = writer.write(first);
        EXPECT_FALSE(outcome.written);
        EXPECT_TRUE(outcome.reason.contains(QStringLiteral("жёсткие ссылки")))
            << outcome.reason.toStdString();
        EXPECT_EQ(content_of(first), old_content);
        EXPECT_EQ(content_of(second), old_content);
        EXPECT_EQ(status_of(first).st_nlink, 2u);
        EXPECT_EQ(names_in(place.path()), (QStringList{"elsewhere", "first.bmp"}));
        // With its other name gone it is replaced as any file is.
        ASSERT_EQ(::unlink(second.constData()), 0);
        EXPECT_TRUE(writer.write(first).written);
        EXPECT_NE(content_of(first), old_content);
    }
}

// ---------------------------------------------------------------------------------------------
// Names that are no UTF-8.

TEST_F(ReplacingFiles, NameThatIsNoUtf8NeverReachesAnotherFile) {
    const OpenFolder place;
    // The name with a byte that is no UTF-8, and the name that Qt would make of it (U+FFFD).
    const QByteArray given = place.path("x\xff.png");
    const QByteArray shown = place.path("x\xef\xbf\xbd.png");
    const QByteArray other_file = "another file, which only looks alike";
    put(shown, other_file);

    // The command line's writer takes the bytes as they are.
    const Outcome written = write_by_command_line_writer(given);
    EXPECT_TRUE(written.written) << written.reason.toStdString();
    EXPECT_TRUE(content_of(given).startsWith("\x89PNG"));
    EXPECT_EQ(content_of(shown), other_file);

    // The window has the name only as Qt shows it, with U+FFFD for the byte: it refuses rather
    // than write the look-alike.
    const Outcome refused = save_in_window(QString::fromUtf8(given));
    EXPECT_FALSE(refused.written);
    EXPECT_TRUE(refused.reason.contains(QStringLiteral("UTF-8"))) << refused.reason.toStdString();
    EXPECT_EQ(content_of(shown), other_file);
    EXPECT_EQ(names_in(place.path()).size(), 2);
}

// ---------------------------------------------------------------------------------------------
// Resource limits.

// A file size limit while it lives, with SIGXFSZ at its default action, which ends the process,
// as a shell leaves it for a program that it starts under ulimit -f.
class FileSizeLimitAsAShellSetsIt {
public:
    explicit FileSizeLimitAsAShellSetsIt(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        old_action_ = std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{bytes, before_.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimitAsAShellSetsIt() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, old_action_);
    }
    FileSizeLimitAsAShellSetsIt(const FileSizeLimitAsAShellSetsIt&) = delete;
    FileSizeLimitAsAShellSetsIt& operator=(const FileSizeLimitAsAShellSetsIt&) = delete;

private:
    rlimit before_{};
    void (*old_action_)(int) = nullptr;
};

TEST_F(ReplacingFiles, FileSizeLimitFailsTheWriteAndTheProgramGoesOn) {
    const OpenFolder place;
    const QByteArray path = place.path("old.bmp");
    const QByteArray old_content(3000, 'o');
    draw_noise_without_window(640, 480); // 921,654 bytes as a BMP
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        put(path, old_content);
        Outcome outcome;
        {
            const FileSizeLimitAsAShellSetsIt limit(64 * 1024);
            outcome = writer.write(path);
        }
        EXPECT_FALSE(outcome.written);
        EXPECT_TRUE(outcome.reason.contains(QStringLiteral("Файл слишком велик")) &&
                    outcome.reason.contains(QStringLiteral("65536 байт")))
            << outcome.reason.toStdString();
        EXPECT_EQ(content_of(path), old_content);
        EXPECT_EQ(names_in(place.path()), QStringList{"old.bmp"});
    }
    draw_noise_without_window(41, 29);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool address_space_is_the_sanitizers = true;
#else
constexpr bool address_space_is_the_sanitizers = false;
#endif

// The address space that the process takes now, in bytes.
rlim_t address_space_in_use() {
    QFile status(QStringLiteral("/proc/self/status"));
    EXPECT_TRUE(status.open(QIODevice::ReadOnly));
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').constFirst().toULongLong() * 1024;
    }
    return 0;
}

// A limit on the address space while it lives (ulimit -v): a little more than the process takes
// now, so that any large allocation fails.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t more_bytes) {
        ::getrlimit(RLIMIT_AS, &before_);
        const rlimit limit{address_space_in_use() + more_bytes, before_.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &before_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit before_{};
};

TEST_F(ReplacingFiles, MemoryThatRunsOutIsTheReasonAndTheProgramGoesOn) {
    if (address_space_is_the_sanitizers)
        GTEST_SKIP() << "the sanitizers reserve terabytes of address space, which a limit on it "
                        "would take from them; the plain build runs this";
    // Each case in a new process of its own, started afresh: in this one, the threads of earlier
    // writes (the PNG encoder's) have already reserved address space for their heaps, where
    // allocations would find room whatever the limit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // And every thread's heap in the one arena that grows only as the limit allows: the fill of a
    // large surface runs on every core before the limit is set, and the threads that took part
    // leave arenas with address space already reserved, which later threads would take over.
    mallopt(M_ARENA_MAX, 1);
    const OpenFolder place;
    const QByteArray path = place.path("old.png");
    const QByteArray old_content = "an old picture";
    // A PNG of noise is larger than the picture's pixels, and its encoder holds it until it is
    // whole.
    draw_noise_without_window(3200, 2400);
    struct Shortage {
        const Writer& writer;
        const char* what;
        rlim_t more_bytes;
    };
    // The save command copies the surface first; with less room the copy itself fails.
    const Shortage shortages[] = {
        {writers[0], "the encoding", 8 << 20},
        {writers[1], "the encoding", 8 << 20},
        {writers[1], "the copy of the surface", 1 << 20},
    };
    for (const Shortage& shortage : shortages) {
        SCOPED_TRACE(std::string(shortage.writer.name) + ", " + shortage.what);
        const auto write_under_limit = [&] {
            put(path, old_content);
            Outcome outcome;
            {
                const AddressSpaceLimit limit(shortage.more_bytes);
                outcome = shortage.writer.write(path);
            }
            const bool failed_for_memory =
                !outcome.written &&
                outcome.reason.contains(QStringLiteral("Невозможно выделить память"));
            const bool kept =
                content_of(path) == old_content && names_in(place.path()) == QStringList{"old.png"};
            place.remove(); // this process's own folder, as it ran the test afresh
            std::_Exit(!failed_for_memory ? 1 : kept ? 0 : 2);
        };
        EXPECT_EXIT(write_under_limit(), testing::ExitedWithCode(0), "")
            << "1: written, or for another reason; 2: the old file changed or a new one is left";
    }
    draw_noise_without_window(41, 29);
}

// ---------------------------------------------------------------------------------------------
// Signals.

constexpr const char* child_path_variable = "DRAGON_TEST_WRITE_UNTIL_SIGNALLED";
constexpr const char* child_writer_variable = "DRAGON_TEST_WRITER";
constexpr const char* child_ignored_variable = "DRAGON_TEST_IGNORED_SIGNAL";

// The child's side of the next test: a picture written by the writer that the parent names, with
// the signal that the parent names ignored, as if it had been ignored when the child started.
TEST(ReplacingFilesChild, WritesAPictureUntilASignalEndsTheProcess) {
    if (qEnvironmentVariableIsEmpty(child_path_variable))
        GTEST_SKIP() << "runs only as the child process of "
                        "ReplacingFiles.SignalWhileTheNewFileIsWrittenLeavesNothingBehind";
    if (const int ignored = qEnvironmentVariableIntValue(child_ignored_variable); ignored != 0)
        std::signal(ignored, SIG_IGN);
    // A signal of a fault ends the process with a core file, which nobody needs here.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    draw_noise_without_window(41, 29);
    const Outcome outcome = writer_named(qEnvironmentVariable(child_writer_variable))
                                .write(qgetenv(child_path_variable));
    EXPECT_TRUE(outcome.written) << outcome.reason.toStdString();
}

// The signals whose default action ends a process, that the program must not let leave its new
// file behind (signal(7)); those of a fault only where no sanitizer handles them itself.
std::vector<int> ending_signals() {
    std::vector<int> numbers = {SIGHUP,  SIGINT,   SIGQUIT,      SIGILL,  SIGTRAP, SIGABRT,
                                SIGUSR1, SIGUSR2,  SIGPIPE,      SIGALRM, SIGTERM, SIGSTKFLT,
                                SIGXCPU, SIGXFSZ,  SIGVTALRM,    SIGPROF, SIGIO,   SIGPWR,
                                SIGSYS,  SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    numbers.insert(numbers.end(), {SIGSEGV, SIGBUS, SIGFPE});
#endif
    return numbers;
}

// Starts the test's own program as the child, with every signal at its default action and none
// held, as a shell starts a program; the environment names the file, the writer and the signal
// that the child ignores.
pid_t start_child(const QByteArray& path, const char* writer, int ignored) {
    static QByteArray program = QCoreApplication::applicationFilePath().toUtf8();
    QByteArray filter =
        "--gtest_filter=ReplacingFilesChild.WritesAPictureUntilASignalEndsTheProcess";
    std::vector<QByteArray> settings = {QByteArray(child_path_variable) + '=' + path,
                                        QByteArray(child_writer_variable) + '=' + writer,
                                        QByteArray(child_ignored_variable) + '=' +
                                            QByteArray::number(ignored)};
    std::vector<char*> environment;
    for (QByteArray& setting : settings)
        environment.push_back(setting.data());
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    environment.push_back(nullptr);
    char* arguments[] = {program.data(), filter.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all{}, none{};
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int started = ::posix_spawn(&child, program.constData(), nullptr, &attributes, arguments,
                                      environment.data());
    posix_spawnattr_destroy(&attributes);
    return started == 0 ? child : -1;
}

// Each signal that ends the process comes while the new file is complete beside the old one: the
// writer then opens the old file to read what it carries beside its bytes, and the parent's lease
// on the old file holds it in that open, for as long as the parent needs, whatever the machine's
// speed. The process must end by the signal, as it would have, with the new file gone and the old
// one as it was; a signal that it was started with ignored stays ignored, and the write goes on.
TEST_F(ReplacingFiles, SignalWhileTheNewFileIsWrittenLeavesNothingBehind) {
    const OpenFolder place;
    const QByteArray old_content = "the old picture";
    struct SignalCase {
        int signal_number;
        const char* writer;
        bool ignored;
    };
    std::vector<SignalCase> cases;
    for (const int signal_number : ending_signals())
        cases.push_back({signal_number, "the save command", false});
    for (const char* writer : {"the picture writer", "printing to a file"}) {
        cases.push_back({SIGTERM, writer, false});
        cases.push_back({SIGQUIT, writer, false});
    }
    for (const int signal_number : {SIGTERM, SIGPIPE, SIGUSR1})
        cases.push_back({signal_number, "the save command", true});

    for (std::size_t index = 0; index < cases.size(); ++index) {
        const SignalCase& signal_case = cases[index];
        SCOPED_TRACE(std::string(signal_case.writer) + ", " + strsignal(signal_case.signal_number) +
                     (signal_case.ignored ? ", ignored" : ""));
        // Each case in a folder of its own, so that one that fails leaves the others as they are.
        const QByteArray folder = place.folder(("case " + std::to_string(index)).c_str(), 0755);
        const QByteArray path = folder + "/picture.png";
        put(path, old_content);
        FileLease lease(QString::fromUtf8(path));
        ASSERT_TRUE(lease.held()) << "no lease on " << path.constData();
        const pid_t child = start_child(path, signal_case.writer,
                                        signal_case.ignored ? signal_case.signal_number : 0);
        ASSERT_GT(child, 0);
        // 1. The new file is complete, and the child waits to open the old one.
        int status = 0;
        const bool held = wait_until(
            [&] { return lease.broken() || ::waitpid(child, &status, WNOHANG) == child; }, 60000);
        ASSERT_TRUE(held && lease.broken())
            << "the child ended (status " << status << ") before it opened the old file";
        EXPECT_EQ(names_in(folder).size(), 2) << "the new file, beside the old one";
        // 2. The signal; then the lease goes, for a process that takes its signals only once its
        // open is over (the thread sanitizer's runtime does).
        ASSERT_EQ(::kill(child, signal_case.signal_number), 0);
        lease.release();
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // 3. Ended by the signal, or written whole where it was ignored; nothing else beside.
        EXPECT_EQ(names_in(folder).join(u' '), QStringLiteral("picture.png"));
        if (signal_case.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            EXPECT_NE(content_of(path), old_content);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_case.signal_number)
                << "status " << status;
            EXPECT_EQ(content_of(path), old_content);
        }
    }
}

} // namespace

// Replacing a file as carefully as the shell's ">" and cp do, with each fault made for real:
// links that another user plants in a shared sticky folder, files that the user may not write, a
// file with a second name, the owner, group and mode of the old file, a name that is no UTF-8, a
// file size limit, memory that runs out, and a signal in the middle of the write. Each through
// the picture writer that the command line uses and through the window's save command. The
// cases with another user need root, and say so when they are skipped.
#include "platform/files/file_replacement.h"
#include "platform/files/picture_file.h"
#include "platform/frame/save_command.h"
#include "platform/window_services.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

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

// Runs a command as the user nobody, through runuser, as a user on the machine would. Spawned, not
// started through QProcess, whose clone() the thread sanitizer takes for a fork: it resets its
// books in the child, which shares this process's memory, and then reports races on hand-overs
// that a mutex orders (the PNG encoder's, when the test saves a picture next).
void run_as_nobody(const QStringList& command) {
    std::vector<QByteArray> words{"runuser", "-u", "nobody", "--"};
    for (const QString& word : command)
        words.push_back(word.toUtf8());
    std::vector<char*> arguments;
    for (QByteArray& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    ASSERT_EQ(::posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ), 0)
        << command.join(' ').toStdString();
    ASSERT_EQ(::waitpid(child, &status, 0), child) << command.join(' ').toStdString();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << command.join(' ').toStdString() << ": status " << status;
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
// that user's. Root can take its own identity back since only the effective one changes.
class ActingAsNobody {
public:
    ActingAsNobody() {
        saved_groups_.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
        EXPECT_EQ(::getgroups(static_cast<int>(saved_groups_.size()), saved_groups_.data()),
                  static_cast<int>(saved_groups_.size()));
        EXPECT_EQ(::setgroups(0, nullptr), 0);
        EXPECT_EQ(::setegid(nobody()->pw_gid), 0);
        EXPECT_EQ(::seteuid(nobody()->pw_uid), 0);
    }
    ~ActingAsNobody() {
        EXPECT_EQ(::seteuid(0), 0);
        EXPECT_EQ(::setegid(0), 0);
        EXPECT_EQ(::setgroups(saved_groups_.size(), saved_groups_.data()), 0);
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

struct Writer {
    const char* name;
    std::function<Outcome(const QByteArray& path)> write;
};

const Writer writers[] = {
    {"the picture writer", write_by_command_line_writer},
    {"the save command", [](const QByteArray& path) { return save_in_window(path); }},
};

class ReplacingFiles : public testing::Test {
protected:
    static void SetUpTestSuite() { draw_noise_without_window(41, 29); }
};

// ---------------------------------------------------------------------------------------------
// Links.

TEST_F(ReplacingFiles, LinksAreFollowedOnlyWhereTheKernelWouldFollowThemForAWrite) {
    if (!is_root())
        GTEST_SKIP() << needs_root;
    const OpenFolder place;
    const QByteArray shared = place.folder("shared", 01777); // root's, as /tmp is
    const QByteArray theirs = place.folder("theirs", 0755);  // nobody's, sticky
    const QByteArray open = place.folder("open", 0777);      // anyone's, but not sticky
    const QByteArray own = place.folder("own", 0755);        // root's own
    const QByteArray victim = place.folder("victim", 0700);  // what a link may not reach
    ASSERT_EQ(::chown(theirs.constData(), nobody()->pw_uid, nobody()->pw_gid), 0);
    ASSERT_EQ(::chmod(theirs.constData(), 01777), 0);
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
    for (const LinkCase& link : cases) {
        if (std::strcmp(link.made_by, "root") == 0)
            ASSERT_EQ(::symlink(link.leads_to.constData(), link.link.constData()), 0);
        else
            run_as_nobody(
                {"ln", "-s", QString::fromUtf8(link.leads_to), QString::fromUtf8(link.link)});
    }
    const auto folder_names = [&] {
        QStringList names;
        for (const QByteArray& folder : {shared, theirs, open, own, victim})
            names << names_in(folder);
        return names;
    };

    for (const Writer& writer : writers) {
        for (const LinkCase& link : cases) {
            SCOPED_TRACE(std::string(writer.name) + ": " + link.what);
            put(picture, old_picture);
            put(settings, secret);
            const QStringList names_before = folder_names();
            const Outcome outcome = writer.write(link.link);
            EXPECT_TRUE(S_ISLNK(status_of(link.link).st_mode)) << "the link itself is kept";
            EXPECT_EQ(content_of(settings), secret);
            EXPECT_EQ(folder_names(), names_before) << "a new file was left, or one was made";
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

constexpr const char* child_path_variable = "DRAGON_TEST_SAVE_UNTIL_SIGNALLED";

// The child's side of the next test: a large picture saved in the window's way, until the
// parent's signal ends the process in the middle of the write.
TEST(ReplacingFilesChild, SavesALargePictureUntilASignalEndsTheProcess) {
    if (qEnvironmentVariableIsEmpty(child_path_variable))
        GTEST_SKIP() << "runs only as the child process of "
                        "ReplacingFiles.SignalInTheMiddleOfTheWriteLeavesNothingBehind";
    // As a shell starts a program in the foreground: each signal at its default action.
    for (const int signal_number : {SIGHUP, SIGINT, SIGTERM})
        std::signal(signal_number, SIG_DFL);
    draw_noise_without_window(3200, 2400);
    platform::save_surface(qEnvironmentVariable(child_path_variable), platform::png_format());
    ADD_FAILURE() << "the save ended before the signal came";
}

TEST_F(ReplacingFiles, SignalInTheMiddleOfTheWriteLeavesNothingBehind) {
    const OpenFolder place;
    const QByteArray path = place.path("picture.png");
    const QByteArray old_content = "the old picture";
    QByteArray program = QCoreApplication::applicationFilePath().toUtf8();
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        put(path, old_content);
        // 1. The child, which saves the picture in the window's way.
        QByteArray filter =
            "--gtest_filter=ReplacingFilesChild.SavesALargePictureUntilASignalEndsTheProcess";
        QByteArray variable = QByteArray(child_path_variable) + '=' + path;
        std::vector<char*> arguments{program.data(), filter.data(), nullptr};
        std::vector<char*> environment{variable.data()};
        for (char** entry = environ; *entry != nullptr; ++entry)
            environment.push_back(*entry);
        environment.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, program.constData(), nullptr, nullptr, arguments.data(),
                                environment.data()),
                  0);
        // 2. The signal, the moment the new file beside the old one shows.
        const auto new_file_shown = [&] {
            for (const QString& name : names_in(place.path()))
                if (name.startsWith(QStringLiteral(".picture.png.")) && name.endsWith(u'~'))
                    return true;
            return false;
        };
        int status = 0;
        bool shown = false;
        while (!(shown = new_file_shown()) && ::waitpid(child, &status, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_TRUE(shown) << "the child ended before it wrote, status " << status;
        ASSERT_EQ(::kill(child, signal_number), 0);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // 3. It ended by the signal, and only the old file is there, as it was.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
            << "status " << status;
        EXPECT_EQ(names_in(place.path()), QStringList{"picture.png"});
        EXPECT_EQ(content_of(path), old_content);
    }
}

} // namespace

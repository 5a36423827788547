// Writing files where writing cannot succeed, with faults made for real: a full or read-only
// disk, paths that are no regular file, and names that a dialog must neither read nor block on.
// Each is refused with a box that names the file and says why in Russian, and nothing that was
// there is touched.
#include "platform/files/error_texts.h"
#include "platform/files/picture_file.h"
#include "platform/frame/print_command.h"
#include "platform/frame/save_command.h"
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/files.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/picture_commands.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace harness;

using FileFaults = ProgramFrameTest;

// A FIFO that nobody reads. Opening it to write waits for a reader for ever, so after a few
// seconds the FIFO opens itself for reading and drains whatever comes: a test that blocks on it
// fails (released() says so) instead of hanging.
class FifoWithoutReader {
public:
    explicit FifoWithoutReader(const QString& path) : path_(path) {
        created_ = ::mkfifo(native(path).constData(), 0644) == 0;
        watchdog_ = std::thread([this] { watch(); });
    }
    ~FifoWithoutReader() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        finish_.notify_one();
        watchdog_.join();
    }
    FifoWithoutReader(const FifoWithoutReader&) = delete;
    FifoWithoutReader& operator=(const FifoWithoutReader&) = delete;

    bool created() const { return created_; }
    bool released() const { return released_.load(); }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        if (finish_.wait_for(lock, std::chrono::seconds(5), [this] { return finished_; }))
            return;
        released_.store(true);
        // Every writer that comes is let through, until the test ends.
        while (!finished_) {
            lock.unlock();
            drain_once();
            lock.lock();
            finish_.wait_for(lock, std::chrono::milliseconds(50), [this] { return finished_; });
        }
    }

    // Opens the FIFO for reading and reads until no writer is left.
    void drain_once() {
        const int reader = ::open(native(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader < 0)
            return;
        char buffer[65536];
        for (;;) {
            pollfd ready{reader, POLLIN, 0};
            ::poll(&ready, 1, 100);
            if (::read(reader, buffer, sizeof buffer) == 0)
                break;
        }
        ::close(reader);
    }

    QString path_;
    bool created_ = false;
    std::atomic<bool> released_{false};
    std::mutex mutex_;
    std::condition_variable finish_;
    bool finished_ = false;
    std::thread watchdog_;
};

// The two commands that write a file the user names, called as their dialogs would call them.
struct WritingCommand {
    const char* what;
    QString caption;
    QString suffix;
    std::function<bool(const QString&)> write;
};

const WritingCommand writing_commands[] = {
    {"save", QStringLiteral("Сохранить"), QStringLiteral("bmp"),
     [](const QString& path) { return platform::save_surface(path); }},
    {"save as PNG", QStringLiteral("Сохранить"), QStringLiteral("png"),
     [](const QString& path) { return platform::save_surface(path, platform::png_format()); }},
    {"print to a file", QStringLiteral("Печать"), QStringLiteral("pdf"),
     [](const QString& path) {
         QPrinter printer(QPrinter::HighResolution);
         return platform::print_surface(pdf_printer(printer, path));
     }},
};

QString reason_text(int error_number) {
    return platform::error_text(error_number);
}

// Runs the command on the path, which must fail: no file written, one warning box that names the
// path and gives the reason, and the folder holding all as it was.
void expect_refused_write(const WritingCommand& command, const QString& path, const QString& reason,
                          const QString& folder) {
    const auto before = folder_tree_contents(folder);
    bool written = true;
    const Boxes boxes = boxes_shown_by([&] { written = command.write(path); });
    EXPECT_FALSE(written);
    ASSERT_EQ(boxes.size(), 1u) << "one box, or the failure went unsaid";
    const ShownBox& box = boxes[0];
    EXPECT_EQ(box.class_name, QStringLiteral("QMessageBox"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.title, command.caption);
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(path))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(reason))
        << box.text.toStdString() << "\n  instead of the reason: " << reason.toStdString();
    EXPECT_EQ(folder_tree_contents(folder), before) << "the folder changed";
}

TEST_F(FileFaults, ErrorTextsAreRussianForTheCommonErrors) {
    const int common[] = {ENOSPC, EACCES, EPERM,        ENOENT, EROFS, EISDIR, ENOTDIR,
                          EDQUOT, EIO,    ENAMETOOLONG, EFBIG,  ELOOP, EEXIST};
    const QRegularExpression cyrillic(QStringLiteral("[а-яА-Я]"));
    QStringList seen;
    for (const int error_number : common) {
        SCOPED_TRACE(std::strerror(error_number));
        const QString text = platform::error_text(error_number);
        EXPECT_TRUE(text.contains(cyrillic)) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromLocal8Bit(std::strerror(error_number))));
        EXPECT_FALSE(seen.contains(text)) << "two errors, one text";
        seen.append(text);
    }
    EXPECT_TRUE(platform::error_text(ENOSPC).contains(QStringLiteral("Диск заполнен")));
    // An uncommon error is given in the system's own words, with its number.
    const QString rare = platform::error_text(EHWPOISON);
    EXPECT_TRUE(rare.contains(QString::fromLocal8Bit(std::strerror(EHWPOISON))));
    EXPECT_TRUE(rare.contains(QString::number(EHWPOISON)));
}

// Paths that cannot take a file: each is refused with a box that names it and says why in
// Russian, without waiting and without touching anything that is there.
TEST_F(FileFaults, WritesToPathsThatCannotTakeAFileFailWithTheReason) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString folder = directory.path();
    const auto in_folder = [&](const QString& name) { return directory.filePath(name); };
    ASSERT_TRUE(write_file(in_folder(QStringLiteral("plain-file")), "not a folder"));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("a-folder")));
    ASSERT_TRUE(
        QFile::link(in_folder(QStringLiteral("loop-b")), in_folder(QStringLiteral("loop-a"))));
    ASSERT_TRUE(
        QFile::link(in_folder(QStringLiteral("loop-a")), in_folder(QStringLiteral("loop-b"))));
    if (geteuid() == 0)
        std::cout << "[   NOTE   ] no unwritable folder case: root may write into any folder; "
                     "the read-only disk case stands for it\n";
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("unwritable")));
    ASSERT_TRUE(QFile::setPermissions(in_folder(QStringLiteral("unwritable")),
                                      QFile::ReadOwner | QFile::ExeOwner));

    struct PathCase {
        const char* what;
        QString path;
        QString reason;
        bool applies;
    };
    for (const WritingCommand& command : writing_commands) {
        SCOPED_TRACE(command.what);
        const QString name = QStringLiteral("picture.") + command.suffix;
        FifoWithoutReader fifo(in_folder(QStringLiteral("a-fifo.") + command.suffix));
        ASSERT_TRUE(fifo.created());
        const QString device = in_folder(QStringLiteral("a-device.") + command.suffix);
        const bool device_made =
            ::mknod(native(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        if (!device_made)
            std::cout << "[   NOTE   ] no device node case: making one needs root (CAP_MKNOD)\n";
        const PathCase cases[] = {
            {"a folder that is a file", in_folder(QStringLiteral("plain-file/")) + name,
             reason_text(ENOTDIR), true},
            {"a folder that is not there", in_folder(QStringLiteral("missing/")) + name,
             reason_text(ENOENT), true},
            {"a folder of the kernel's", QStringLiteral("/proc/dragon-picture.") + command.suffix,
             reason_text(ENOENT), true},
            {"a name too long",
             in_folder(QString(300, QLatin1Char('n')) + QLatin1Char('.') + command.suffix),
             reason_text(ENAMETOOLONG), true},
            {"an existing folder", in_folder(QStringLiteral("a-folder")), reason_text(EISDIR),
             true},
            {"links in a loop", in_folder(QStringLiteral("loop-a")), reason_text(ELOOP), true},
            {"a FIFO", in_folder(QStringLiteral("a-fifo.") + command.suffix),
             QStringLiteral("именованный канал"), true},
            {"a device", device, QStringLiteral("устройство"), device_made},
            {"a folder without write permission", in_folder(QStringLiteral("unwritable/")) + name,
             reason_text(EACCES), geteuid() != 0},
        };
        for (const PathCase& path_case : cases) {
            if (!path_case.applies)
                continue;
            SCOPED_TRACE(path_case.what);
            expect_refused_write(command, path_case.path, path_case.reason, folder);
            EXPECT_FALSE(fifo.released()) << "the write blocked on the FIFO";
        }
        struct stat kernel_folder_entry {};
        EXPECT_NE(::lstat("/proc/dragon-picture.bmp", &kernel_folder_entry), 0);
    }
}

// A name with control characters in it (a line feed, an escape that would colour a terminal, a
// character that turns the text round) shows in the box with every character visible, on the
// lines it would take without them: the window's form of the command line's quoting. Both the
// writers' boxes and the save dialog's own refusal of the name.
TEST_F(FileFaults, NamesWithControlCharactersShowVisiblyInTheBoxes) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString troubled = QStringLiteral("a\nb\x1b[31mc\u202Ed");
    const QString shown = QStringLiteral("a\u240Ab\u241B[31mc<U+202E>d");
    const auto lines_of = [](const QString& text) { return text.count(u'\n'); };
    const auto control_characters_in = [](const QString& text) {
        return std::count_if(text.cbegin(), text.cend(), [](QChar character) {
            return character != u'\n' && (character.category() == QChar::Other_Control ||
                                          character.category() == QChar::Other_Format);
        });
    };
    for (const WritingCommand& command : writing_commands) {
        SCOPED_TRACE(command.what);
        const QString missing = directory.filePath(QStringLiteral("missing/"));
        const QString plain = missing + QStringLiteral("plain.") + command.suffix;
        const QString path = missing + troubled + u'.' + command.suffix;
        const Boxes plain_boxes = boxes_shown_by([&] { command.write(plain); });
        const Boxes boxes = boxes_shown_by([&] { command.write(path); });
        ASSERT_EQ(plain_boxes.size(), 1u);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.contains(missing + shown + u'.' + command.suffix))
            << boxes[0].text.toStdString();
        EXPECT_EQ(control_characters_in(boxes[0].text), 0) << boxes[0].text.toStdString();
        EXPECT_EQ(lines_of(boxes[0].text), lines_of(plain_boxes[0].text));
    }
    const SaveDialogRun run =
        run_save_command(directory.path(), troubled + QStringLiteral(".jpg"), QMessageBox::Ok);
    ASSERT_TRUE(run.question.has_value()) << "the name with the other suffix was not refused";
    EXPECT_TRUE(run.question->text.contains(shown + QStringLiteral(".jpg")))
        << run.question->text.toStdString();
    EXPECT_EQ(control_characters_in(run.question->text), 0);
}

// A full disk, one that fills while the file is written, and a read-only one: the old file stays
// whole, nothing is left beside it, and the box gives the system's own error in Russian.
TEST_F(FileFaults, FullOrReadOnlyDiskKeepsTheOldFileAndSaysWhy) {
    give_surface(641, 481);
    // A page of more than the room that is left.
    draw_noise(641, 481);
    const QByteArray old_content(5000, 'o');
    enum class Fault { full, fills_while_writing, read_only };
    struct DiskCase {
        const char* what;
        Fault fault;
        int error_number;
    };
    const DiskCase cases[] = {
        {"a full disk", Fault::full, ENOSPC},
        {"a disk that fills while the file is written", Fault::fills_while_writing, ENOSPC},
        {"a read-only disk", Fault::read_only, EROFS},
    };
    for (const WritingCommand& command : writing_commands) {
        SCOPED_TRACE(command.what);
        for (const DiskCase& disk_case : cases) {
            SCOPED_TRACE(disk_case.what);
            SmallDisk disk(512);
            if (!disk.why_not().empty())
                GTEST_SKIP() << disk.why_not();
            const QString old_path = disk.file_path(QStringLiteral("old.") + command.suffix);
            ASSERT_TRUE(write_file(old_path, old_content));
            switch (disk_case.fault) {
            case Fault::full:
                ASSERT_TRUE(disk.fill_leaving(0));
                break;
            case Fault::fills_while_writing:
                // Room for the start of the file, not for all of it.
                ASSERT_TRUE(disk.fill_leaving(8192));
                break;
            case Fault::read_only:
                ASSERT_TRUE(disk.make_read_only());
                break;
            }
            expect_refused_write(command, old_path, reason_text(disk_case.error_number),
                                 disk.path());
            expect_refused_write(command, disk.file_path(QStringLiteral("new.") + command.suffix),
                                 reason_text(disk_case.error_number), disk.path());
        }
    }
}

// Watches a folder for its files being opened, by anybody: listing the folder opens only the
// folder itself.
class FileOpenWatch {
public:
    explicit FileOpenWatch(const QString& folder)
        : descriptor_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watching_ = descriptor_ >= 0 &&
                    ::inotify_add_watch(descriptor_, native(folder).constData(), IN_OPEN) >= 0;
    }
    ~FileOpenWatch() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    bool watching() const { return watching_; }

    // The names of the files in the folder that were opened since the last look.
    QStringList opened_files() {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0)
                    names.append(QString::fromLocal8Bit(event->name));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int descriptor_ = -1;
    bool watching_ = false;
};

// A folder of files whose names say nothing of what they hold, so that only their content could
// tell their type, and a FIFO. The FIFO is held open for reading and writing here, with a few
// bytes in it, so that a dialog that did read it would get them rather than wait.
class FilesWithoutExtensions {
public:
    FilesWithoutExtensions() {
        ready_ = folder_.isValid();
        const std::pair<const char*, QByteArray> files[] = {
            {"script", "#!/bin/sh\necho dragon\n"},
            {"document", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"},
            {"picture", "\x89PNG\r\n\x1a\n"},
            {"notes", "plain words\n"},
        };
        for (const auto& [name, content] : files) {
            ready_ = ready_ && write_file(folder_.filePath(QString::fromLatin1(name)), content);
            names_.append(QString::fromLatin1(name));
        }
        const QByteArray fifo = native(folder_.filePath(QStringLiteral("fifo")));
        ready_ = ready_ && ::mkfifo(fifo.constData(), 0644) == 0;
        fifo_ = ::open(fifo.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ready_ = ready_ && fifo_ >= 0 && ::write(fifo_, "dragon", 6) == 6;
    }
    ~FilesWithoutExtensions() {
        if (fifo_ >= 0)
            ::close(fifo_);
    }
    FilesWithoutExtensions(const FilesWithoutExtensions&) = delete;
    FilesWithoutExtensions& operator=(const FilesWithoutExtensions&) = delete;

    bool ready() const { return ready_; }
    QString path() const { return folder_.path(); }
    const QStringList& names() const { return names_; }

private:
    QTemporaryDir folder_;
    QStringList names_;
    int fifo_ = -1;
    bool ready_ = false;
};

// Serves events until the model has listed every file of the folder with its type.
bool model_lists(QFileSystemModel& model, const FilesWithoutExtensions& files,
                 const std::function<void()>& nudge = {}) {
    QElapsedTimer since_nudge;
    since_nudge.start();
    return wait_until(
        [&] {
            const QModelIndex folder = model.index(files.path());
            int typed = 0;
            for (const QString& name : files.names()) {
                const QModelIndex file = model.index(files.path() + QLatin1Char('/') + name);
                if (file.isValid() && file.parent() == folder && !model.type(file).isEmpty())
                    ++typed;
            }
            if (typed == files.names().size())
                return true;
            if (nudge && since_nudge.elapsed() > 100) {
                nudge();
                since_nudge.restart();
            }
            return false;
        },
        10000);
}

// The save dialog, the print dialog's output file completer and the file dialog behind its "..."
// list and complete the files of a folder without opening any of them: type detection from
// content would block the window thread for good on a file that never answers.
TEST_F(FileFaults, DialogsListAndCompleteFilesWithoutOpeningThem) {
    FilesWithoutExtensions files;
    ASSERT_TRUE(files.ready());
    FileOpenWatch watch(files.path());
    ASSERT_TRUE(watch.watching());
    const QString typed_file = files.path() + QStringLiteral("/script");

    // "Сохранить": the folder listed, then a file of it typed as the name.
    bool save_dialog_listed = false;
    act_on_next_modal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            auto* model = dialog->findChild<QFileSystemModel*>();
            auto* name_field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(model, nullptr);
            ASSERT_NE(name_field, nullptr);
            dialog->setDirectory(files.path());
            save_dialog_listed = model_lists(*model, files);
            name_field->setText(typed_file);
            process_events_for(200);
        },
        reject_dialog);
    command_save(0);
    EXPECT_TRUE(save_dialog_listed);
    EXPECT_EQ(watch.opened_files(), QStringList()) << "opened by the save dialog";

    // "Печать": the folder typed into the output file field, until the completer lists it; then
    // "..." with a file of it in the field.
    bool completer_listed = false;
    bool file_dialog_listed = false;
    act_on_next_modal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            auto* file_field = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* browse = dialog->findChild<QToolButton*>(QStringLiteral("fileBrowser"));
            ASSERT_NE(file_field, nullptr);
            ASSERT_NE(browse, nullptr);
            ASSERT_NE(file_field->completer(), nullptr);
            auto* model = qobject_cast<QFileSystemModel*>(file_field->completer()->model());
            ASSERT_NE(model, nullptr);
            file_field->clear();
            QTest::keyClicks(file_field, files.path() + QLatin1Char('/'));
            // The completer walks one folder further each time the typed text changes.
            completer_listed = model_lists(*model, files, [file_field] {
                QTest::keyClick(file_field, Qt::Key_Backspace);
                QTest::keyClick(file_field, Qt::Key_Slash);
            });
            EXPECT_EQ(watch.opened_files(), QStringList()) << "opened by the completer";

            file_field->setText(typed_file);
            act_on_next_modal(
                [&](QWidget* chooser_widget) {
                    auto* chooser = qobject_cast<QFileDialog*>(chooser_widget);
                    ASSERT_NE(chooser, nullptr);
                    auto* chooser_model = chooser->findChild<QFileSystemModel*>();
                    ASSERT_NE(chooser_model, nullptr);
                    chooser->setDirectory(files.path());
                    file_dialog_listed = model_lists(*chooser_model, files);
                },
                reject_dialog);
            browse->click();
            EXPECT_EQ(file_field->text(), typed_file) << "a cancelled choice changed the field";
        },
        reject_dialog);
    command_print(0);
    EXPECT_TRUE(completer_listed);
    EXPECT_TRUE(file_dialog_listed);
    EXPECT_EQ(watch.opened_files(), QStringList()) << "opened by the print dialog's file dialog";
}

// Typed into the dialogs, a FIFO, a device or a folder is refused with a box before anything
// opens it, and the dialog stays open for another name.
TEST_F(FileFaults, DialogsRefuseAFifoBeforeOpeningIt) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // Each dialog meets a FIFO of its own; the save dialog's has a suffix, so that it adds none.
    const QString fifo_path = directory.filePath(QStringLiteral("a-fifo.bmp"));
    FifoWithoutReader fifo(fifo_path);
    ASSERT_TRUE(fifo.created());
    const QString print_fifo_path = directory.filePath(QStringLiteral("a-fifo.pdf"));
    FifoWithoutReader print_fifo(print_fifo_path);
    ASSERT_TRUE(print_fifo.created());

    // "Сохранить", the FIFO typed as the name.
    const SaveDialogRun saved = run_save_command(directory.path(), fifo_path, QMessageBox::Yes);
    ASSERT_TRUE(saved.question.has_value());
    EXPECT_EQ(saved.question->icon, QMessageBox::Warning);
    EXPECT_TRUE(saved.question->text.contains(fifo_path)) << saved.question->text.toStdString();
    EXPECT_TRUE(saved.question->text.contains(QStringLiteral("именованный канал")))
        << saved.question->text.toStdString();
    EXPECT_TRUE(saved.still_open_after_answer);
    EXPECT_EQ(saved.boxes_after, Boxes{});

    // "Печать", the FIFO typed as the output file, then "Print".
    Boxes refusals;
    bool still_open = false;
    act_on_next_modal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            auto* file_field = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(file_field, nullptr);
            ASSERT_NE(buttons, nullptr);
            ASSERT_TRUE(file_field->isEnabled()) << "no printer here: the dialog prints to a file";
            file_field->setText(print_fifo_path);
            refusals = boxes_shown_by([&] { buttons->button(QDialogButtonBox::Ok)->click(); });
            still_open = dialog->isVisible();
        },
        reject_dialog);
    command_print(0);
    ASSERT_EQ(refusals.size(), 1u);
    const ShownBox& refusal = refusals[0];
    EXPECT_EQ(refusal.title, QStringLiteral("Печать"));
    EXPECT_EQ(refusal.icon, QMessageBox::Warning);
    EXPECT_TRUE(refusal.text.contains(print_fifo_path)) << refusal.text.toStdString();
    EXPECT_TRUE(refusal.text.contains(QStringLiteral("именованный канал")))
        << refusal.text.toStdString();
    EXPECT_TRUE(still_open);
    EXPECT_FALSE(print_fifo.released()) << "the dialog blocked on the FIFO";
    for (const QString& path : {fifo_path, print_fifo_path}) {
        struct stat status {};
        ASSERT_EQ(::lstat(native(path).constData(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << path.toStdString() << " was replaced";
    }
}

} // namespace

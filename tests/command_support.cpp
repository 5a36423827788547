// What the tests of the standard commands share: the frame, pictures on its surface, the boxes
// and the save dialog that the commands show, and files made for the tests.
#include "tests/command_support.h"

#include "app/program_state.h"
#include "platform/frame/frame.h"
#include "platform/surface/line_raster.h"
#include "platform/surface/surface_view.h"
#include "platform/test_access.h"
#include "tests/test_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrinter>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <sys/stat.h>

#if defined(__SANITIZE_THREAD__)
// Qt is not built with the thread sanitizer. Its worker threads (the raster engine fills large
// areas on them, and the frame, the dialogs and the full-screen view are large) hand memory over
// through locks that the sanitizer cannot see, so it would report Qt's own allocations as races.
// The sanitizer's interceptors are therefore not checked when Qt's code calls them; every access
// from our own code still is. Weak, so that one harness-wide setting may replace it.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "called_from_lib:libQt6PrintSupport.so.6\n";
}
#endif

namespace command_support {

QRgb as_qrgb(colour_value colour) {
    return platform::pixel_of(colour);
}

// A failed ASSERT leaves only this function, not the test that called it. The size is read under
// the read lock, which is held to the end of the function.
void give_surface(int width, int height) {
    ASSERT_TRUE(test_support::configure_surface(width, height));
    const platform::SurfaceReadLock lock;
    ASSERT_EQ(platform::surface_size(lock), QSize(width, height));
}

// All four bounds are inclusive, and a bottom above the top draws nothing. The pen colour stays
// changed afterwards.
void fill_block(int left, int top, int right, int bottom, colour_value colour) {
    set_pen_colour(colour);
    for (int y = top; y <= bottom; ++y) {
        move_pen_to(left, y);
        line_to(right, y);
    }
}

// Later strokes cover earlier ones, so the order is part of the picture. The bottom right quarter
// gets no block and shows the background, and the bottom right pixel ends in the last row's colour
// when the diagonal stops short of it. At 641 x 481 the left blocks span columns 0 to 319 and the
// right one 320 to 640.
void draw_test_pattern(int width, int height) {
    test_support::run_on_program_thread([=] {
        set_background_colour(background);
        clear_window(0);
        fill_block(0, 0, width / 2 - 1, height / 2 - 1, top_left_colour);
        fill_block(width / 2, 0, width - 1, height / 2 - 1, top_right_colour);
        fill_block(0, height / 2, width / 2 - 1, height - 1, bottom_left_colour);
        set_pen_colour(last_column_colour);
        move_pen_to(width - 1, 0);
        line_to(width - 1, height - 1);
        set_pen_colour(last_row_colour);
        move_pen_to(0, height - 1);
        line_to(width - 1, height - 1);
        set_pen_colour(diagonal_colour);
        move_pen_to(0, 0);
        // Both coordinates come from the height, giving a true 45 degree line: at 641 x 481 it
        // ends at (480, 480), over the last row.
        line_to(height - 1, height - 1);
    });
    platform::flush_surface_changes();
}

void draw_noise(int width, int height) {
    test_support::run_on_program_thread([=] {
        // The fixed start makes each call with the same size draw the same picture.
        std::uint32_t state = 12345;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; x += 4) {
                state = state * 1664525u + 1013904223u;
                // The shift drops the low bits, which vary least in such a generator, and leaves
                // 24 bits, one byte for each component.
                set_pen_colour(static_cast<colour_value>(state >> 8));
                move_pen_to(x, y);
                // Cuts the last run at the edge: at width 641 the run from 640 is a single pixel.
                line_to(std::min(x + 3, width - 1), y);
            }
        }
    });
    platform::flush_surface_changes();
}

void FrameWithDrawingWindow::SetUpTestSuite() {
    // The frame is made once per process and shared by the suites that follow; the menu hook runs
    // before the frame is created.
    if (platform::frame() == nullptr) {
        menu_setup_hook();
        platform::create_frame();
        platform::show_frame();
    }
    open_graphics_window(drawing_unit, u"user", u"Дракон");
    activate_window(drawing_unit);
}

// Gives nothing when no modal window appears in time. Text and icon are filled only for a message
// box; another dialog gives its class and title and is rejected.
std::optional<ShownBox> read_and_close_modal(int timeout_milliseconds) {
    QWidget* modal = test_support::wait_for_modal(timeout_milliseconds);
    if (modal == nullptr)
        return std::nullopt;
    // The values are copied before the window is closed, as it may not outlive the click or the
    // reject.
    ShownBox shown{modal->metaObject()->className(), modal->windowTitle(), {}, {}};
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        shown.text = box->text();
        shown.icon = box->icon();
        box->buttons().constFirst()->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    }
    return shown;
}

std::optional<ShownBox> run_reading_box(const std::function<void()>& action) {
    std::optional<ShownBox> shown;
    bool looked = false;
    // Queued before the action, because a modal box blocks the action in its own event loop; the
    // timer fires in that loop and closes the box, which lets the action return.
    QTimer::singleShot(0, [&] {
        shown = read_and_close_modal(500);
        looked = true;
    });
    action();
    // If the action showed nothing, the timer fires only here. The wait also keeps the locals
    // alive that the timer's function refers to.
    EXPECT_TRUE(test_support::wait_until([&] { return looked; }));
    return shown;
}

const QStringList save_filters{QStringLiteral("Bitmap Files(*.bmp)"),
                               QStringLiteral("PNG Files(*.png)"),
                               QStringLiteral("SVG Files(*.svg)")};

// Steps with the arrow keys as a user would, since setting the index from code does not emit the
// combo's activated signal. From index 0 to 2 that is two presses of Down.
void choose_filter(QFileDialog& dialog, int index) {
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    while (combo->currentIndex() < index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, Qt::Key_Down);
        // Stops a loop that would never end if a key press did not move the selection.
        ASSERT_NE(combo->currentIndex(), before);
    }
    while (combo->currentIndex() > index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, Qt::Key_Up);
        ASSERT_NE(combo->currentIndex(), before);
    }
}

// The work is done by a chain of timers, since command_save stays in the dialog's event loop: the
// first fills in the dialog, the second answers a question raised by Return, and the third reads a
// box shown after the dialog.
SaveDialogRun run_save_command(const QString& directory, const QString& typed_name,
                               QMessageBox::StandardButton answer, int filter_index) {
    SaveDialogRun run;
    bool looked_after = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(test_support::wait_for_modal());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no save dialog";
            looked_after = true;
            return;
        }
        // Read before anything is changed, so these are the values the command itself chose.
        run.title = dialog->windowTitle();
        run.filters = dialog->nameFilters();
        run.selected_filter = dialog->selectedNameFilter();
        run.suffix = dialog->defaultSuffix();
        run.starting_folder = QDir(dialog->directory()).absolutePath();
        if (!directory.isEmpty())
            dialog->setDirectory(directory);
        // Index 0 leaves the filter as the dialog opened with it.
        if (filter_index != 0)
            choose_filter(*dialog, filter_index);
        auto* name_edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name_edit == nullptr) {
            ADD_FAILURE() << "no file name field";
            dialog->reject();
            looked_after = true;
            return;
        }
        // The field has the focus while a user types in it; Qt's dialog leaves the text alone
        // only then.
        dialog->activateWindow();
        name_edit->setFocus();
        EXPECT_TRUE(test_support::wait_until([&] { return name_edit->hasFocus(); }));
        name_edit->setText(typed_name);
        // Has to be queued before Return is pressed: a question then blocks inside keyClick, and
        // only this timer can answer it. The dialog pointer is captured by value because it is a
        // local of the outer function.
        QTimer::singleShot(0, [&, dialog] {
            QWidget* modal = test_support::wait_for_modal(500);
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr || box == static_cast<QWidget*>(dialog))
                return;
            run.question = ShownBox{"QMessageBox", box->windowTitle(), box->text(), box->icon()};
            // A box that only tells has no answer but its one button.
            QAbstractButton* button = box->button(answer);
            (button != nullptr ? button : box->buttons().constFirst())->click();
        });
        QTest::keyClick(name_edit, Qt::Key_Return);
        // Noted before the reject below, which closes a dialog that stayed open, for example after
        // a refused overwrite, so that command_save can return.
        run.still_open_after_answer = dialog->isVisible();
        if (dialog->isVisible())
            dialog->reject();
        QTimer::singleShot(0, [&] {
            run.box_after = read_and_close_modal(500);
            looked_after = true;
        });
    });
    command_save(0);
    EXPECT_TRUE(test_support::wait_until([&] { return looked_after; }));
    return run;
}

// Hands back the caller's own printer, so it can be set up inside a larger expression.
QPrinter& pdf_printer(QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return printer;
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// True only when every byte was written and flushed; QFile buffers, so a write error may not show
// before the flush. An existing file is replaced.
bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Maps each path relative to the folder to its bytes or to a marker for its kind, so two snapshots
// can be compared with ==. A file b in a folder a gives "a" with "<folder>" and "a/b" with its
// bytes.
QMap<QString, QByteArray> folder_tree_contents(const QString& folder) {
    QMap<QString, QByteArray> contents;
    const QDir root(folder);
    // The lambda receives itself as a parameter because it cannot name itself to recurse.
    const auto visit = [&](const auto& self, const QString& path) -> void {
        const QDir::Filters all =
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QString& name : QDir(path).entryList(all, QDir::Name)) {
            const QString entry = path + QLatin1Char('/') + name;
            struct stat status {};
            // lstat looks at a link itself, so a link to a folder is recorded and not walked, and
            // a loop of links cannot trap the walk. An entry that cannot be examined is left out.
            if (::lstat(native(entry).constData(), &status) != 0)
                continue;
            QByteArray& held = contents[root.relativeFilePath(entry)];
            if (S_ISREG(status.st_mode)) {
                QFile file(entry);
                held = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
            } else if (S_ISDIR(status.st_mode)) {
                // Set before going down, since the deeper calls add entries to the same map.
                held = "<folder>";
                self(self, entry);
            } else if (S_ISLNK(status.st_mode)) {
                held = "<link to " + QFile::encodeName(QFile::symLinkTarget(entry)) + ">";
            } else if (S_ISFIFO(status.st_mode)) {
                // Not opened, because opening a fifo for reading would block until a writer came.
                held = "<fifo>";
            } else {
                held = "<other>";
            }
        }
    };
    visit(visit, folder);
    return contents;
}

} // namespace command_support

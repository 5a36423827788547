// The standard commands on the real platform layer: saving as BMP or PNG, printing, full screen,
// About, exit and the commands that do nothing.
#include "platform/frame/standard_commands.h"

#include "app/program_state.h"
#include "platform/files/file_replacement.h"
#include "platform/files/picture_file.h"
#include "platform/frame/frame.h"
#include "platform/process/runtime.h"
#include "platform/surface/full_screen_view.h"
#include "platform/surface/surface_view.h"
#include "platform/window_services.h"
#include "tests/area_mean.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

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

namespace {

// ---------------------------------------------------------------------------------------------
// The surface and what is drawn on it.

constexpr colour_value background = 10 + 256 * 20 + 65536 * 30;
constexpr colour_value top_left_colour = 220 + 256 * 30 + 65536 * 40;
constexpr colour_value top_right_colour = 30 + 256 * 200 + 65536 * 60;
constexpr colour_value bottom_left_colour = 240 + 256 * 240 + 65536 * 250;
constexpr colour_value last_column_colour = 255 + 256 * 128;
constexpr colour_value last_row_colour = 256 * 128 + 65536 * 255;
constexpr colour_value diagonal_colour = 128 + 65536 * 255;
constexpr colour_value new_block_colour = 250 + 256 * 250;

QRgb as_qrgb(colour_value colour) {
    return qRgb(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

void give_surface(int width, int height) {
    const WindowConfiguration configuration{static_cast<std::int16_t>(width),
                                            static_cast<std::int16_t>(height),
                                            -1,
                                            -1,
                                            -1,
                                            0x8000C,
                                            FixedText<80>{}};
    ASSERT_TRUE(configure_window(configuration));
    const platform::SurfaceReadLock lock;
    ASSERT_EQ(platform::surface_size(lock), QSize(width, height));
}

void fill_block(int left, int top, int right, int bottom, colour_value colour) {
    set_pen_colour(colour);
    for (int y = top; y <= bottom; ++y) {
        move_pen_to(left, y);
        line_to(right, y);
    }
}

// Three coloured quarters on the background, and lines along the last column, the last row and
// a diagonal, so that a mirrored, shifted or reordered copy shows. Drawn on a program thread.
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
        line_to(height - 1, height - 1);
    });
    platform::flush_surface_changes();
}

// Short lines in ever-changing colours, which no compression makes small. Drawn on a program
// thread.
void draw_noise(int width, int height) {
    test_support::run_on_program_thread([=] {
        std::uint32_t state = 12345;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; x += 4) {
                state = state * 1664525u + 1013904223u;
                set_pen_colour(static_cast<colour_value>(state >> 8));
                move_pen_to(x, y);
                line_to(std::min(x + 3, width - 1), y);
            }
        }
    });
    platform::flush_surface_changes();
}

using test_support::surface_copy;

// The frame with its drawing window, made once for the whole file.
class StandardCommandsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (platform::frame() == nullptr) {
            menu_setup_hook();
            platform::create_frame();
            platform::show_frame();
        }
        open_graphics_window(drawing_unit, u"user", u"Дракон");
        activate_window(drawing_unit);
    }
};

// ---------------------------------------------------------------------------------------------
// Modal boxes: what was shown, and closing it.

struct ShownBox {
    QString class_name;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Reads the modal box that is up now and closes it with its accepting button.
std::optional<ShownBox> read_and_close_modal(int timeout_milliseconds) {
    QWidget* modal = test_support::wait_for_modal_widget(timeout_milliseconds);
    if (modal == nullptr)
        return std::nullopt;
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

// Runs the action and reads and closes the modal box that it shows, if it shows one. The box is
// looked for from inside its own event loop, so it is already up when the look starts.
std::optional<ShownBox> run_reading_box(const std::function<void()>& action) {
    std::optional<ShownBox> shown;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        shown = read_and_close_modal(500);
        looked = true;
    });
    action();
    EXPECT_TRUE(test_support::process_events_until([&] { return looked; }));
    return shown;
}

// ---------------------------------------------------------------------------------------------
// A BMP file read by hand, the way another program would read it.

struct BmpFile {
    QByteArray bytes;

    std::uint32_t u16(int at) const {
        return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
    }
    std::uint32_t u32(int at) const { return u16(at) | u16(at + 2) << 16; }
    std::int32_t s32(int at) const { return static_cast<std::int32_t>(u32(at)); }

    bool has_file_mark() const { return bytes.startsWith("BM"); }
    std::uint32_t file_size() const { return u32(2); }
    std::uint32_t pixel_offset() const { return u32(10); }
    std::uint32_t info_header_size() const { return u32(14); }
    std::int32_t width() const { return s32(18); }
    std::int32_t height() const { return s32(22); } // positive: the rows go bottom-up
    std::uint32_t planes() const { return u16(26); }
    std::uint32_t bits_per_pixel() const { return u16(28); }
    std::uint32_t compression() const { return u32(30); } // 0: BI_RGB, uncompressed
    int row_bytes() const { return (width() * 3 + 3) / 4 * 4; }

    QRgb pixel(int x, int y) const {
        const int at = static_cast<int>(pixel_offset()) + (height() - 1 - y) * row_bytes() + x * 3;
        const auto byte = [&](int i) { return static_cast<std::uint8_t>(bytes[at + i]); };
        return qRgb(byte(2), byte(1), byte(0));
    }
};

BmpFile read_bmp(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return BmpFile{file.readAll()};
}

// Compares a saved BMP with the picture, header first, then pixel for pixel.
void expect_bmp_of(const QString& path, const QImage& picture) {
    const BmpFile bmp = read_bmp(path);
    ASSERT_GE(bmp.bytes.size(), 54);
    EXPECT_TRUE(bmp.has_file_mark());
    EXPECT_EQ(bmp.pixel_offset(), 54u);
    EXPECT_EQ(bmp.info_header_size(), 40u);
    ASSERT_EQ(bmp.width(), picture.width());
    ASSERT_EQ(bmp.height(), picture.height());
    EXPECT_EQ(bmp.planes(), 1u);
    ASSERT_EQ(bmp.bits_per_pixel(), 24u);
    EXPECT_EQ(bmp.compression(), 0u);
    const qsizetype expected_size = 54 + qsizetype{bmp.row_bytes()} * picture.height();
    ASSERT_EQ(bmp.bytes.size(), expected_size);
    EXPECT_EQ(bmp.file_size(), static_cast<std::uint32_t>(expected_size));
    int mismatches = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (bmp.pixel(x, y) != (picture.pixel(x, y) | 0xff000000u) && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << " differs";
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Qt's own reader agrees.
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32),
              picture.convertToFormat(QImage::Format_RGB32));
}

// A PNG file's header read by hand: the signature, then the IHDR chunk, which PNG puts first.
struct PngHeader {
    bool has_signature = false;
    bool starts_with_ihdr = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int colour_type = 0; // 2: truecolour, three samples a pixel, no alpha
    int interlace = 0;
};

PngHeader read_png_header(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.read(33);
    PngHeader header;
    if (bytes.size() < 33)
        return header;
    const auto byte = [&](int at) { return static_cast<std::uint8_t>(bytes[at]); };
    const auto u32 = [&](int at) {
        return std::uint32_t{byte(at)} << 24 | std::uint32_t{byte(at + 1)} << 16 |
               std::uint32_t{byte(at + 2)} << 8 | byte(at + 3);
    };
    header.has_signature = bytes.startsWith("\x89PNG\r\n\x1a\n");
    header.starts_with_ihdr = u32(8) == 13 && bytes.mid(12, 4) == "IHDR";
    header.width = u32(16);
    header.height = u32(20);
    header.bit_depth = byte(24);
    header.colour_type = byte(25);
    header.interlace = byte(28);
    return header;
}

// Compares a saved PNG with the picture: an 8-bit RGB image of its size, whose pixels read back
// are the picture's, every one.
void expect_png_of(const QString& path, const QImage& picture) {
    const PngHeader header = read_png_header(path);
    EXPECT_TRUE(header.has_signature);
    EXPECT_TRUE(header.starts_with_ihdr);
    EXPECT_EQ(header.width, static_cast<std::uint32_t>(picture.width()));
    EXPECT_EQ(header.height, static_cast<std::uint32_t>(picture.height()));
    EXPECT_EQ(header.bit_depth, 8);
    EXPECT_EQ(header.colour_type, 2);
    EXPECT_EQ(header.interlace, 0);
    QImage read_back;
    ASSERT_TRUE(read_back.load(path, "PNG")) << path.toStdString();
    read_back = read_back.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(read_back.size(), picture.size());
    const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
    int mismatches = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (read_back.pixel(x, y) != expected.pixel(x, y) && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << " differs";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Checks that the file holds the picture in the format: BMP or PNG.
void expect_picture_of(const QString& path, const platform::PictureFormat& format,
                       const QImage& picture) {
    if (&format == &platform::png_format())
        expect_png_of(path, picture);
    else
        expect_bmp_of(path, picture);
}

// ---------------------------------------------------------------------------------------------
// Files and folders made for the tests, and what a folder holds.

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Every entry under the folder, hidden ones too, by its path inside the folder: a regular file
// with its content, anything else by its kind. Only regular files are opened, so a FIFO or a
// device among them is never touched.
QMap<QString, QByteArray> folder_tree_contents(const QString& folder) {
    QMap<QString, QByteArray> contents;
    const QDir root(folder);
    const auto visit = [&](const auto& self, const QString& path) -> void {
        const QDir::Filters all =
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QString& name : QDir(path).entryList(all, QDir::Name)) {
            const QString entry = path + QLatin1Char('/') + name;
            struct stat status {};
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
                held = "<fifo>";
            } else {
                held = "<other>";
            }
        }
    };
    visit(visit, folder);
    return contents;
}

// ---------------------------------------------------------------------------------------------
// Saving.

TEST_F(StandardCommandsTest, SavedPictureIsTheWholeSurfacePixelForPixel) {
    // Widths with each amount of row padding, and a surface larger than the screen.
    const QSize sizes[] = {{640, 480}, {641, 481}, {642, 479}, {643, 5}, {1601, 1203}};
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        give_surface(size.width(), size.height());
        draw_test_pattern(size.width(), size.height());
        for (const platform::PictureFormat& format : platform::picture_formats()) {
            SCOPED_TRACE(format.suffix);
            const QString path = directory.filePath(
                QStringLiteral("picture-%1.%2").arg(size.width()).arg(format.suffix));
            bool saved = false;
            const auto box = run_reading_box([&] { saved = platform::save_surface(path); });
            EXPECT_TRUE(saved);
            EXPECT_FALSE(box.has_value()) << box->text.toStdString();
            expect_picture_of(path, format, surface_copy());
        }
    }
    // The PNG of a picture of few colours is a small part of the BMP.
    EXPECT_LT(QFileInfo(directory.filePath(QStringLiteral("picture-1601.png"))).size() * 20,
              QFileInfo(directory.filePath(QStringLiteral("picture-1601.bmp"))).size());
}

const QStringList save_filters{QStringLiteral("Bitmap Files(*.bmp)"),
                               QStringLiteral("PNG Files(*.png)")};

// Chooses a filter of the save dialog as a user does: its combo box, by keyboard.
void choose_filter(QFileDialog& dialog, int index) {
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    while (combo->currentIndex() < index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_NE(combo->currentIndex(), before);
    }
    while (combo->currentIndex() > index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, Qt::Key_Up);
        ASSERT_NE(combo->currentIndex(), before);
    }
}

TEST_F(StandardCommandsTest, SaveDialogAsksForABitmapFileFirstAndOffersPng) {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    platform::configure_save_dialog(dialog);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.nameFilters(), save_filters);
    EXPECT_EQ(dialog.selectedNameFilter(), save_filters[0]);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("bmp"));
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));

    // The suffix for a name without one follows the filter that the user chooses.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    choose_filter(dialog, 1);
    EXPECT_EQ(dialog.selectedNameFilter(), save_filters[1]);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("png"));
    choose_filter(dialog, 0);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("bmp"));
}

// Drives the save dialog that command_save shows: types the name and presses Enter, answering
// the question about an existing file with the given button.
struct SaveDialogRun {
    QString title;
    QStringList filters;
    QString selected_filter;
    QString suffix;
    std::optional<ShownBox> question;
    bool still_open_after_answer = false;
    std::optional<ShownBox> box_after;
};

SaveDialogRun run_save_command(const QString& directory, const QString& typed_name,
                               QMessageBox::StandardButton answer, int filter_index = 0) {
    SaveDialogRun run;
    bool looked_after = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(test_support::wait_for_modal_widget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no save dialog";
            looked_after = true;
            return;
        }
        run.title = dialog->windowTitle();
        run.filters = dialog->nameFilters();
        run.selected_filter = dialog->selectedNameFilter();
        run.suffix = dialog->defaultSuffix();
        dialog->setDirectory(directory);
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
        EXPECT_TRUE(test_support::process_events_until([&] { return name_edit->hasFocus(); }));
        name_edit->setText(typed_name);
        QTimer::singleShot(0, [&, dialog] {
            QWidget* modal = test_support::wait_for_modal_widget(500);
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr || box == static_cast<QWidget*>(dialog))
                return;
            run.question = ShownBox{"QMessageBox", box->windowTitle(), box->text(), box->icon()};
            // A box that only tells has no answer but its one button.
            QAbstractButton* button = box->button(answer);
            (button != nullptr ? button : box->buttons().constFirst())->click();
        });
        QTest::keyClick(name_edit, Qt::Key_Return);
        run.still_open_after_answer = dialog->isVisible();
        if (dialog->isVisible())
            dialog->reject();
        QTimer::singleShot(0, [&] {
            run.box_after = read_and_close_modal(500);
            looked_after = true;
        });
    });
    command_save(0);
    EXPECT_TRUE(test_support::process_events_until([&] { return looked_after; }));
    return run;
}

TEST_F(StandardCommandsTest, SaveCommandAddsTheBmpSuffixAndWrites) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const SaveDialogRun run =
        run_save_command(directory.path(), QStringLiteral("dragon"), QMessageBox::Yes);
    EXPECT_EQ(run.title, QStringLiteral("Сохранить"));
    EXPECT_EQ(run.filters, save_filters);
    EXPECT_EQ(run.selected_filter, save_filters[0]);
    EXPECT_EQ(run.suffix, QStringLiteral("bmp"));
    EXPECT_FALSE(run.question.has_value());
    EXPECT_FALSE(run.still_open_after_answer);
    EXPECT_FALSE(run.box_after.has_value()) << run.box_after->text.toStdString();
    expect_bmp_of(directory.filePath(QStringLiteral("dragon.bmp")), surface_copy());
}

// A name that ends in ".bmp" or ".png" says the format, whichever filter is chosen; a name without
// a suffix gets the chosen filter's suffix and format. (A name with another suffix is refused: see
// picture_name_test.)
TEST_F(StandardCommandsTest, SaveCommandTakesTheFormatFromTheNameOrElseTheFilter) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    const platform::PictureFormat& bmp = platform::bmp_format();
    const platform::PictureFormat& png = platform::png_format();
    struct NameCase {
        const char* typed;
        int filter_index;
        const char* written;
        const platform::PictureFormat& format;
    };
    const NameCase cases[] = {
        {"dragon", 0, "dragon.bmp", bmp},         {"dragon", 1, "dragon.png", png},
        {"named.png", 0, "named.png", png},       {"named.bmp", 1, "named.bmp", bmp},
        {"LOUD.PNG", 0, "LOUD.PNG", png},         {"Mixed.Bmp", 1, "Mixed.Bmp", bmp},
        {"two.dots.png", 0, "two.dots.png", png}, {"названный.png", 0, "названный.png", png},
    };
    for (const NameCase& name_case : cases) {
        SCOPED_TRACE(testing::Message() << name_case.typed << " with filter "
                                        << save_filters[name_case.filter_index].toStdString());
        QTemporaryDir directory;
        ASSERT_TRUE(directory.isValid());
        const SaveDialogRun run =
            run_save_command(directory.path(), QString::fromUtf8(name_case.typed), QMessageBox::Yes,
                             name_case.filter_index);
        EXPECT_FALSE(run.question.has_value());
        EXPECT_FALSE(run.still_open_after_answer);
        EXPECT_FALSE(run.box_after.has_value()) << run.box_after->text.toStdString();
        // The one file, under its name; nothing beside it.
        const QString written = QString::fromUtf8(name_case.written);
        EXPECT_EQ(
            QDir(directory.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{written});
        expect_picture_of(directory.filePath(written), name_case.format, surface_copy());
    }
}

TEST_F(StandardCommandsTest, SaveCommandAsksBeforeReplacingAFile) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("old.bmp"));
    const QByteArray old_content = "an older picture";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(old_content);
    }

    const SaveDialogRun kept = run_save_command(directory.path(), "old.bmp", QMessageBox::No);
    ASSERT_TRUE(kept.question.has_value());
    EXPECT_TRUE(kept.question->text.contains(QStringLiteral("old.bmp")));
    EXPECT_TRUE(kept.still_open_after_answer);
    EXPECT_FALSE(kept.box_after.has_value());
    QFile after_no(path);
    ASSERT_TRUE(after_no.open(QIODevice::ReadOnly));
    EXPECT_EQ(after_no.readAll(), old_content);

    const SaveDialogRun replaced = run_save_command(directory.path(), "old.bmp", QMessageBox::Yes);
    ASSERT_TRUE(replaced.question.has_value());
    EXPECT_FALSE(replaced.still_open_after_answer);
    EXPECT_FALSE(replaced.box_after.has_value()) << replaced.box_after->text.toStdString();
    expect_bmp_of(path, surface_copy());
}

// Qt's file dialog reads double quotes as the marks around several names ("a" "b"), so a typed
// name with one would be saved under another name, or replace another file after asking about
// it. Such a name is refused with a box that names it, and nothing is written anywhere.
TEST_F(StandardCommandsTest, SaveCommandRefusesANameWithDoubleQuotes) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    ASSERT_TRUE(QDir(directory.path()).mkdir(QStringLiteral("saves")));
    {
        QFile old(directory.filePath(QStringLiteral("old.bmp")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an unrelated older picture");
    }
    const QStringList typed_names = {
        QStringLiteral("saves/a\"b.bmp"),
        QStringLiteral("x\"old.bmp\"y"),
        QStringLiteral("\"old.bmp\""),
    };
    const QString working_folder = QDir::currentPath();
    const QStringList working_folder_before = QDir(working_folder).entryList(QDir::AllEntries);
    for (const QString& typed : typed_names) {
        SCOPED_TRACE(typed.toStdString());
        const auto before = folder_tree_contents(directory.path());
        const SaveDialogRun run = run_save_command(directory.path(), typed, QMessageBox::Yes);
        ASSERT_TRUE(run.question.has_value()) << "the name was taken without a word";
        EXPECT_EQ(run.question->icon, QMessageBox::Warning);
        EXPECT_EQ(run.question->title, QStringLiteral("Сохранить"));
        EXPECT_TRUE(run.question->text.contains(typed)) << run.question->text.toStdString();
        EXPECT_TRUE(run.still_open_after_answer);
        EXPECT_FALSE(run.box_after.has_value());
        EXPECT_EQ(folder_tree_contents(directory.path()), before);
    }
    EXPECT_EQ(QDir(working_folder).entryList(QDir::AllEntries), working_folder_before);
}

TEST_F(StandardCommandsTest, FailedSaveKeepsTheOldFileAndSaysSo) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString plain_file = directory.filePath(QStringLiteral("plain-file"));
    const QString existing = directory.filePath(QStringLiteral("existing.bmp"));
    const QByteArray old_content = "an older picture that must survive";
    for (const QString& path : {plain_file, existing}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old_content);
    }

    struct FailingSave {
        const char* what;
        QString path;
        rlim_t file_size_limit; // 0: none
    };
    const FailingSave cases[] = {
        {"a folder that is a file", plain_file + QStringLiteral("/picture.bmp"), 0},
        {"a folder nobody may create files in", QStringLiteral("/proc/dragon-picture.bmp"), 0},
        {"the disk full halfway", existing, 64 * 1024},
    };
    for (const FailingSave& failing : cases) {
        SCOPED_TRACE(failing.what);
        bool saved = true;
        const auto box = run_reading_box([&] {
            std::optional<test_support::FileSizeLimit> limit;
            if (failing.file_size_limit != 0)
                limit.emplace(failing.file_size_limit);
            saved = platform::save_surface(failing.path);
        });
        EXPECT_FALSE(saved);
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->class_name, QStringLiteral("QMessageBox"));
        EXPECT_EQ(box->icon, QMessageBox::Warning);
        EXPECT_TRUE(box->text.contains(failing.path)) << box->text.toStdString();
        EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/dragon-picture.bmp")));
    }
    // Both old files are as they were, and no half-written file is left beside them.
    for (const QString& path : {plain_file, existing}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old_content) << path.toStdString();
    }
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// ---------------------------------------------------------------------------------------------
// Printing.

TEST_F(StandardCommandsTest, PagePutsTheWholePictureFullWidthWithItsAspect) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    const QImage picture = surface_copy();
    struct PageCase {
        const char* what;
        QSize page;
        QSize expected_area;
    };
    const PageCase cases[] = {
        {"an upright page: full width", {1000, 2000}, {1000, 750}},
        {"a page as wide as the picture", {641, 481}, {641, 481}},
        {"a page too short for full width: full height", {2000, 600}, {799, 600}},
    };
    for (const PageCase& page_case : cases) {
        SCOPED_TRACE(page_case.what);
        QImage page(page_case.page, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            platform::paint_picture_on_page(painter, picture, page_case.page);
        }
        const QSize area = page_case.expected_area;
        // The picture's corners sit at the area's corners.
        EXPECT_EQ(page.pixel(1, 1), as_qrgb(diagonal_colour));
        EXPECT_EQ(page.pixel(area.width() - 1, 1), as_qrgb(last_column_colour));
        EXPECT_EQ(page.pixel(1, area.height() - 1), as_qrgb(last_row_colour));
        EXPECT_EQ(page.pixel(area.width() / 4, area.height() / 4 + 10), as_qrgb(top_left_colour));
        EXPECT_EQ(page.pixel(area.width() * 3 / 4, area.height() / 4), as_qrgb(top_right_colour));
        EXPECT_EQ(page.pixel(area.width() / 4 + 10, area.height() * 3 / 4),
                  as_qrgb(bottom_left_colour));
        EXPECT_EQ(page.pixel(area.width() * 3 / 4, area.height() * 3 / 4), as_qrgb(background));
        // Beyond the area the page stays white.
        if (area.height() < page_case.page.height()) {
            EXPECT_EQ(page.pixel(area.width() / 2, area.height()), qRgb(255, 255, 255));
        }
        if (area.width() < page_case.page.width()) {
            EXPECT_EQ(page.pixel(area.width(), area.height() / 2), qRgb(255, 255, 255));
        }
    }
}

// The streams of a PDF file as Qt writes them: a dictionary, then the data, Flate-compressed.
struct PdfStream {
    QByteArray dictionary;
    QByteArray data;

    // The data inflated; the size is a first guess that the inflater grows as it needs.
    QByteArray inflated(qsizetype size_guess) const {
        QByteArray framed(4, '\0');
        for (int i = 0; i < 4; ++i)
            framed[i] = static_cast<char>((size_guess >> (24 - 8 * i)) & 0xff);
        return qUncompress(framed + data);
    }
};

struct PdfFile {
    QByteArray bytes;

    int count(const char* pattern) const {
        return static_cast<int>(
            QString::fromLatin1(bytes).count(QRegularExpression(QString::fromLatin1(pattern))));
    }

    QList<PdfStream> streams() const {
        QList<PdfStream> found;
        const QRegularExpression start(QStringLiteral(">>\\s*stream\\r?\\n"));
        const QString text = QString::fromLatin1(bytes);
        for (const QRegularExpressionMatch& match : start.globalMatch(text)) {
            const qsizetype dictionary_start = bytes.lastIndexOf("<<", match.capturedStart());
            const qsizetype data_end = bytes.indexOf("endstream", match.capturedEnd());
            found.append({bytes.mid(dictionary_start, match.capturedStart() - dictionary_start + 2),
                          bytes.mid(match.capturedEnd(), data_end - match.capturedEnd())});
        }
        return found;
    }
};

PdfFile read_pdf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return PdfFile{file.readAll()};
}

QPrinter& pdf_printer(QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return printer;
}

// Checks a PDF of the picture: one page, the picture embedded once without loss, drawn across the
// full width of a page that is printer_width device pixels wide, with its aspect.
void expect_pdf_of(const QString& path, const QImage& picture, int printer_width) {
    const PdfFile pdf = read_pdf(path);
    ASSERT_TRUE(pdf.bytes.startsWith("%PDF-"));
    EXPECT_EQ(pdf.count("/Type\\s*/Page\\b"), 1);
    EXPECT_FALSE(pdf.bytes.contains("/DCTDecode"));

    std::optional<PdfStream> image;
    std::optional<QByteArray> page_content;
    for (const PdfStream& stream : pdf.streams()) {
        if (stream.dictionary.contains("/Subtype /Image")) {
            EXPECT_FALSE(image.has_value()) << "a second image";
            image = stream;
        } else if (const QByteArray content = stream.inflated(1 << 16); content.contains(" Do")) {
            page_content = content;
        }
    }
    ASSERT_TRUE(image.has_value());
    const QByteArray& dictionary = image->dictionary;
    EXPECT_TRUE(dictionary.contains("/Width " + QByteArray::number(picture.width())))
        << dictionary.toStdString();
    EXPECT_TRUE(dictionary.contains("/Height " + QByteArray::number(picture.height())));
    ASSERT_TRUE(dictionary.contains("/BitsPerComponent 8"));
    ASSERT_TRUE(dictionary.contains("/ColorSpace /DeviceRGB"));
    ASSERT_TRUE(dictionary.contains("/FlateDecode"));

    // Every pixel comes back as it was.
    const QByteArray rgb = image->inflated(qsizetype{3} * picture.width() * picture.height());
    ASSERT_EQ(rgb.size(), qsizetype{3} * picture.width() * picture.height());
    int mismatches = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const qsizetype at = (qsizetype{y} * picture.width() + x) * 3;
            const QRgb embedded =
                qRgb(static_cast<std::uint8_t>(rgb[at]), static_cast<std::uint8_t>(rgb[at + 1]),
                     static_cast<std::uint8_t>(rgb[at + 2]));
            if (embedded != (picture.pixel(x, y) | 0xff000000u) && ++mismatches <= 5)
                ADD_FAILURE() << "embedded pixel " << x << ", " << y << " differs";
        }
    }
    EXPECT_EQ(mismatches, 0);

    // The image is drawn scaled from its own pixels to the page's device pixels.
    ASSERT_TRUE(page_content.has_value());
    const QRegularExpression placement(
        QStringLiteral("([0-9.]+) 0 0 ([0-9.]+) 0 0 cm\\s+%1 0 0 -%2 0 %2 cm /Im")
            .arg(picture.width())
            .arg(picture.height()));
    const QRegularExpressionMatch placed = placement.match(QString::fromLatin1(*page_content));
    ASSERT_TRUE(placed.hasMatch()) << page_content->toStdString();
    const double drawn_width = placed.captured(1).toDouble() * picture.width();
    const double drawn_height = placed.captured(2).toDouble() * picture.height();
    EXPECT_NEAR(drawn_width, printer_width, 1.0);
    EXPECT_NEAR(drawn_height, drawn_width * picture.height() / picture.width(), 2.0);
}

TEST_F(StandardCommandsTest, PrintsToAPdfFileWithALosslessImage) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("dragon.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    bool printed = false;
    const auto box =
        run_reading_box([&] { printed = platform::print_surface(pdf_printer(printer, path)); });
    EXPECT_TRUE(printed);
    EXPECT_FALSE(box.has_value()) << box->text.toStdString();
    expect_pdf_of(path, surface_copy(), printer.width());

    // Printed again over the first file: replaced whole, and nothing left beside it.
    draw_test_pattern(641, 481);
    test_support::run_on_program_thread([] { fill_block(0, 0, 99, 99, new_block_colour); });
    platform::flush_surface_changes();
    QPrinter again(QPrinter::HighResolution);
    printed = false;
    const auto second_box =
        run_reading_box([&] { printed = platform::print_surface(pdf_printer(again, path)); });
    EXPECT_TRUE(printed);
    EXPECT_FALSE(second_box.has_value()) << second_box->text.toStdString();
    expect_pdf_of(path, surface_copy(), again.width());
    EXPECT_EQ(
        QDir(directory.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("dragon.pdf")});
}

TEST_F(StandardCommandsTest, RefusedPrintIsReported) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString plain_file = directory.filePath(QStringLiteral("plain-file"));
    {
        QFile file(plain_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = plain_file + QStringLiteral("/dragon.pdf");
    QPrinter printer(QPrinter::HighResolution);
    bool printed = true;
    const auto box =
        run_reading_box([&] { printed = platform::print_surface(pdf_printer(printer, path)); });
    EXPECT_FALSE(printed);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->class_name, QStringLiteral("QMessageBox"));
    EXPECT_EQ(box->icon, QMessageBox::Warning);
    EXPECT_EQ(box->title, QStringLiteral("Печать"));
    EXPECT_TRUE(box->text.contains(path)) << box->text.toStdString();
}

// Drives the print dialog that command_print shows: either cancels it, or prints to the named
// PDF file through the dialog's own file field; then reads any box that follows.
struct PrintDialogRun {
    std::optional<ShownBox> dialog;
    std::optional<ShownBox> box_after;
};

PrintDialogRun run_print_command(const std::optional<QString>& pdf_path) {
    PrintDialogRun run;
    bool looked_after = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(test_support::wait_for_modal_widget());
        if (dialog == nullptr) {
            looked_after = true;
            return;
        }
        run.dialog = ShownBox{dialog->metaObject()->className(), dialog->windowTitle(), {}, {}};
        auto* file_field = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (pdf_path && file_field != nullptr) {
            file_field->setText(*pdf_path);
            dialog->accept();
        } else {
            dialog->reject();
        }
        QTimer::singleShot(0, [&] {
            run.box_after = read_and_close_modal(500);
            looked_after = true;
        });
    });
    command_print(0);
    EXPECT_TRUE(test_support::process_events_until([&] { return looked_after; }));
    return run;
}

TEST_F(StandardCommandsTest, PrintCommandAsksThenPrints) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("through-the-dialog.pdf"));

    // Cancelled: nothing printed, nothing said.
    const PrintDialogRun cancelled = run_print_command(std::nullopt);
    ASSERT_TRUE(cancelled.dialog.has_value());
    EXPECT_EQ(cancelled.dialog->class_name, QStringLiteral("QPrintDialog"));
    EXPECT_EQ(cancelled.dialog->title, QStringLiteral("Печать"));
    EXPECT_FALSE(cancelled.box_after.has_value());
    EXPECT_FALSE(QFile::exists(path));

    // With no printer installed, the dialog prints to a PDF file.
    const PrintDialogRun printed = run_print_command(path);
    ASSERT_TRUE(printed.dialog.has_value());
    EXPECT_FALSE(printed.box_after.has_value()) << printed.box_after->text.toStdString();
    QPrinter high_resolution(QPrinter::HighResolution);
    expect_pdf_of(path, surface_copy(), high_resolution.width());
}

// ---------------------------------------------------------------------------------------------
// Faults made for real: a full or read-only disk, paths that are no regular file, and names that
// a dialog must neither read nor block on.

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

// A small disk of the test's own: a tmpfs mounted on a new folder, for the faults of a full or a
// read-only disk. Mounting needs root (CAP_SYS_ADMIN); without it, why_not() says so.
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes) {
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
    ~SmallDisk() {
        if (mounted_)
            ::umount2(native(folder_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::string& why_not() const { return why_not_; }
    QString path() const { return folder_.path(); }
    QString file_path(const QString& name) const { return folder_.filePath(name); }

    bool make_read_only() {
        return ::mount(nullptr, native(folder_.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }

    // Fills the disk with one file until no more than the given number of bytes is free.
    bool fill_leaving(qint64 free_bytes) {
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
        const bool full = errno == ENOSPC;
        const bool left = ::ftruncate(filler, std::max<off_t>(0, size - free_bytes)) == 0;
        ::close(filler);
        return full && left;
    }

private:
    QTemporaryDir folder_;
    std::string why_not_;
    bool mounted_ = false;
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
    const auto box = run_reading_box([&] { written = command.write(path); });
    EXPECT_FALSE(written);
    ASSERT_TRUE(box.has_value()) << "no box: the failure went unsaid";
    EXPECT_EQ(box->class_name, QStringLiteral("QMessageBox"));
    EXPECT_EQ(box->icon, QMessageBox::Warning);
    EXPECT_EQ(box->title, command.caption);
    EXPECT_TRUE(box->text.contains(QDir::toNativeSeparators(path))) << box->text.toStdString();
    EXPECT_TRUE(box->text.contains(reason))
        << box->text.toStdString() << "\n  instead of the reason: " << reason.toStdString();
    EXPECT_EQ(folder_tree_contents(folder), before) << "the folder changed";
}

TEST_F(StandardCommandsTest, ErrorTextsAreRussianForTheCommonErrors) {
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
TEST_F(StandardCommandsTest, WritesToPathsThatCannotTakeAFileFailWithTheReason) {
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

// A full disk, one that fills while the file is written, and a read-only one: the old file stays
// whole, nothing is left beside it, and the box gives the system's own error in Russian.
TEST_F(StandardCommandsTest, FullOrReadOnlyDiskKeepsTheOldFileAndSaysWhy) {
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
    return test_support::process_events_until(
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
TEST_F(StandardCommandsTest, DialogsListAndCompleteFilesWithoutOpeningThem) {
    FilesWithoutExtensions files;
    ASSERT_TRUE(files.ready());
    FileOpenWatch watch(files.path());
    ASSERT_TRUE(watch.watching());
    const QString typed_file = files.path() + QStringLiteral("/script");

    // "Сохранить": the folder listed, then a file of it typed as the name.
    bool save_dialog_listed = false;
    test_support::act_on_next_modal(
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
            test_support::process_events_for(200);
        },
        [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    command_save(0);
    EXPECT_TRUE(save_dialog_listed);
    EXPECT_EQ(watch.opened_files(), QStringList()) << "opened by the save dialog";

    // "Печать": the folder typed into the output file field, until the completer lists it; then
    // "..." with a file of it in the field.
    bool completer_listed = false;
    bool file_dialog_listed = false;
    test_support::act_on_next_modal(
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
            test_support::act_on_next_modal(
                [&](QWidget* chooser_widget) {
                    auto* chooser = qobject_cast<QFileDialog*>(chooser_widget);
                    ASSERT_NE(chooser, nullptr);
                    auto* chooser_model = chooser->findChild<QFileSystemModel*>();
                    ASSERT_NE(chooser_model, nullptr);
                    chooser->setDirectory(files.path());
                    file_dialog_listed = model_lists(*chooser_model, files);
                },
                [](QWidget* chooser) { static_cast<QDialog*>(chooser)->reject(); });
            browse->click();
            EXPECT_EQ(file_field->text(), typed_file) << "a cancelled choice changed the field";
        },
        [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    command_print(0);
    EXPECT_TRUE(completer_listed);
    EXPECT_TRUE(file_dialog_listed);
    EXPECT_EQ(watch.opened_files(), QStringList()) << "opened by the print dialog's file dialog";
}

// Typed into the dialogs, a FIFO, a device or a folder is refused with a box before anything
// opens it, and the dialog stays open for another name.
TEST_F(StandardCommandsTest, DialogsRefuseAFifoBeforeOpeningIt) {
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
    EXPECT_FALSE(saved.box_after.has_value());

    // "Печать", the FIFO typed as the output file, then "Print".
    std::optional<ShownBox> refusal;
    bool still_open = false;
    test_support::act_on_next_modal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            auto* file_field = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(file_field, nullptr);
            ASSERT_NE(buttons, nullptr);
            ASSERT_TRUE(file_field->isEnabled()) << "no printer here: the dialog prints to a file";
            file_field->setText(print_fifo_path);
            refusal = run_reading_box([&] { buttons->button(QDialogButtonBox::Ok)->click(); });
            still_open = dialog->isVisible();
        },
        [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    command_print(0);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->title, QStringLiteral("Печать"));
    EXPECT_EQ(refusal->icon, QMessageBox::Warning);
    EXPECT_TRUE(refusal->text.contains(print_fifo_path)) << refusal->text.toStdString();
    EXPECT_TRUE(refusal->text.contains(QStringLiteral("именованный канал")))
        << refusal->text.toStdString();
    EXPECT_TRUE(still_open);
    EXPECT_FALSE(print_fifo.released()) << "the dialog blocked on the FIFO";
    for (const QString& path : {fifo_path, print_fifo_path}) {
        struct stat status {};
        ASSERT_EQ(::lstat(native(path).constData(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << path.toStdString() << " was replaced";
    }
}

// ---------------------------------------------------------------------------------------------
// Full screen.

QImage shown_on_screen(QWidget* view) {
    return view->screen()
        ->grabWindow(view->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Serves events until the view shows the colour at the point.
bool view_shows(QWidget* view, QPoint point, colour_value colour) {
    return test_support::process_events_until(
        [&] {
            const QImage shown = shown_on_screen(view);
            return shown.valid(point) && shown.pixel(point) == as_qrgb(colour);
        },
        3000);
}

QWidget* open_full_screen() {
    EXPECT_EQ(platform::full_screen_view(), nullptr);
    command_full_screen(0);
    QWidget* view = platform::full_screen_view();
    EXPECT_NE(view, nullptr);
    if (view != nullptr) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    return view;
}

bool full_screen_closed() {
    return test_support::process_events_until(
        [] { return platform::full_screen_view() == nullptr; }, 3000);
}

TEST_F(StandardCommandsTest, FullScreenStretchesTheSurfaceOverTheScreen) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QWidget* view = open_full_screen();
    ASSERT_NE(view, nullptr);
    const QRect screen = view->screen()->geometry();
    EXPECT_EQ(view->geometry(), screen);
    EXPECT_TRUE(view->isFullScreen());

    // Each quarter of the surface fills the same quarter of the screen, stretched both ways.
    const int w = screen.width();
    const int h = screen.height();
    EXPECT_TRUE(view_shows(view, {w / 4, h / 4 + 10}, top_left_colour));
    EXPECT_TRUE(view_shows(view, {w * 3 / 4, h / 4}, top_right_colour));
    EXPECT_TRUE(view_shows(view, {w / 4 + 10, h * 3 / 4}, bottom_left_colour));
    EXPECT_TRUE(view_shows(view, {w * 3 / 4, h * 3 / 4}, background));
    EXPECT_TRUE(view_shows(view, {w - 1, h / 2}, last_column_colour));
    EXPECT_TRUE(view_shows(view, {w / 2, h - 1}, last_row_colour));

    command_full_screen(0);
    EXPECT_TRUE(full_screen_closed());
}

// The picture that the full-screen view should show for a copy of the surface, worked out here:
// each screen pixel the mean of the surface pixels under it.
QImage expected_full_screen(const QImage& surface, QSize screen) {
    QImage expected(screen, QImage::Format_RGB32);
    const auto source_at = [&](std::int32_t x, std::int32_t y) {
        return static_cast<std::uint32_t>(surface.pixel(x, y));
    };
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x)
            expected.setPixel(x, y,
                              area_mean::expected_pixel(source_at, surface.width(),
                                                        surface.height(), screen.width(),
                                                        screen.height(), x, y));
    }
    return expected;
}

// Serves events until the view shows the expected picture; names a few pixels that differ if it
// never does.
bool view_shows_picture(QWidget* view, const QImage& expected) {
    if (test_support::process_events_until([&] { return shown_on_screen(view) == expected; }, 3000))
        return true;
    const QImage shown = shown_on_screen(view);
    if (shown.size() != expected.size()) {
        ADD_FAILURE() << "the view is " << shown.width() << " x " << shown.height();
        return false;
    }
    int mismatches = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != expected.pixel(x, y) && ++mismatches <= 5)
                ADD_FAILURE() << "screen pixel " << x << ", " << y << " is " << std::hex
                              << shown.pixel(x, y) << " instead of " << expected.pixel(x, y);
        }
    }
    ADD_FAILURE() << mismatches << " screen pixels differ";
    return false;
}

// A lattice of 1-pixel lines, every other column and row, as a dragon of edge 2 leaves. Drawn on
// a program thread.
void draw_lattice(int width, int height) {
    test_support::run_on_program_thread([=] {
        set_background_colour(background);
        clear_window(0);
        set_pen_colour(bottom_left_colour);
        for (int x = 0; x < width; x += 2) {
            move_pen_to(x, 0);
            line_to(x, height - 1);
        }
        for (int y = 0; y < height; y += 2) {
            move_pen_to(0, y);
            line_to(width - 1, y);
        }
    });
    platform::flush_surface_changes();
}

// Each screen pixel shows the mean of the surface pixels under it, with their parts that it
// covers: on a surface a little over two and one and a half times the screen, one exactly four
// and three times holding a lattice of 1-pixel lines, and one smaller than the screen. A few
// lines drawn while the view is up are shown the same way.
TEST_F(StandardCommandsTest, FullScreenShowsTheMeanOfWhatEachScreenPixelCovers) {
    struct SurfaceCase {
        const char* what;
        QSize size;
        void (*draw)(int, int);
    };
    const SurfaceCase cases[] = {
        {"noise", {1601, 1203}, draw_noise},
        {"a lattice", {3200, 2400}, draw_lattice},
        {"the test pattern, enlarged", {641, 481}, draw_test_pattern},
    };
    for (const SurfaceCase& surface_case : cases) {
        SCOPED_TRACE(surface_case.what);
        give_surface(surface_case.size.width(), surface_case.size.height());
        surface_case.draw(surface_case.size.width(), surface_case.size.height());
        QWidget* view = open_full_screen();
        ASSERT_NE(view, nullptr);
        const QSize screen = view->screen()->geometry().size();
        EXPECT_TRUE(view_shows_picture(view, expected_full_screen(surface_copy(), screen)));

        // A line across, one down and one pixel, each 1 pixel thin, in the last column too.
        const int right = surface_case.size.width() - 1;
        const int bottom = surface_case.size.height() - 1;
        test_support::run_on_program_thread([=] {
            set_pen_colour(new_block_colour);
            move_pen_to(3, bottom / 3);
            line_to(right / 2, bottom / 3);
            set_pen_colour(last_column_colour);
            move_pen_to(right, 1);
            line_to(right, bottom / 2);
            set_pen_colour(diagonal_colour);
            move_pen_to(right / 3, bottom - 1);
            line_to(right / 3, bottom - 1);
        });
        platform::flush_surface_changes();
        EXPECT_TRUE(view_shows_picture(view, expected_full_screen(surface_copy(), screen)));

        command_full_screen(0);
        EXPECT_TRUE(full_screen_closed());
    }
}

TEST_F(StandardCommandsTest, FullScreenFollowsADrawingAsItGrows) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QWidget* view = open_full_screen();
    ASSERT_NE(view, nullptr);
    const QRect screen = view->screen()->geometry();
    const QPoint in_new_block(screen.width() * 3 / 4, screen.height() * 3 / 4);
    ASSERT_TRUE(view_shows(view, in_new_block, background));

    // The program thread draws, line by line, while the view is up and the window thread serves
    // its repaint timer. For a fifth of a second it goes over the block again and again without a
    // pause, so that it writes pixels that the view has just copied; then once more in the
    // block's colour.
    test_support::run_on_program_thread([] {
        const auto draw_block = [](colour_value colour) {
            set_pen_colour(colour);
            for (int y = 340; y <= 380; ++y) {
                move_pen_to(460, y);
                line_to(500, y);
            }
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        for (int round = 0; std::chrono::steady_clock::now() < end; ++round)
            draw_block(round % 2 == 0 ? top_left_colour : top_right_colour);
        draw_block(new_block_colour);
    });
    EXPECT_TRUE(view_shows(view, in_new_block, new_block_colour));

    command_full_screen(0);
    EXPECT_TRUE(full_screen_closed());
}

TEST_F(StandardCommandsTest, FullScreenEndsByAClickOrAltEnter) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    struct Ending {
        const char* what;
        std::function<void(QWidget*)> act;
    };
    const Ending endings[] = {
        {"a click", [](QWidget* view) { QTest::mouseClick(view, Qt::LeftButton); }},
        {"a right click", [](QWidget* view) { QTest::mouseClick(view, Qt::RightButton); }},
        {"Alt+Enter",
         [](QWidget* view) { QTest::keyClick(view, Qt::Key_Return, Qt::AltModifier); }},
        {"Alt+Enter on the keypad",
         [](QWidget* view) {
             QTest::keyClick(view, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
         }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        QWidget* view = open_full_screen();
        ASSERT_NE(view, nullptr);
        // Enter alone and other keys leave it up.
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_A, Qt::AltModifier);
        test_support::process_events_for(50);
        ASSERT_EQ(platform::full_screen_view(), view);
        ending.act(view);
        EXPECT_TRUE(full_screen_closed());
    }
}

TEST_F(StandardCommandsTest, AltEnterInTheFrameOpensFullScreenAndAgainCloses) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QMainWindow* frame = platform::frame();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QTest::keyClick(frame, Qt::Key_Return, Qt::AltModifier);
        QWidget* view = platform::full_screen_view();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(view));
        QTest::keyClick(view, Qt::Key_Return, Qt::AltModifier);
        EXPECT_TRUE(full_screen_closed());
    }
}

// ---------------------------------------------------------------------------------------------
// About, and the commands that do nothing.

TEST_F(StandardCommandsTest, AboutBoxShowsTheAboutTextLineByLine) {
    struct AboutCase {
        text_view about;
        QStringList lines;
    };
    const AboutCase cases[] = {
        {u"Дракон Ксорта версия 2.1\rСкладывание полоски бумаги\r(c) авторы",
         {QStringLiteral("Дракон Ксорта версия 2.1"), QStringLiteral("Складывание полоски бумаги"),
          QStringLiteral("(c) авторы")}},
        {u"Одна строка   ", {QStringLiteral("Одна строка")}},
    };
    for (const AboutCase& about_case : cases) {
        ASSERT_TRUE(set_about_text(about_case.about));
        const auto box = run_reading_box([] { command_about(0); });
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->class_name, QStringLiteral("QMessageBox"));
        EXPECT_EQ(box->icon, QMessageBox::Information);
        EXPECT_EQ(box->title, QStringLiteral("О программе"));
        EXPECT_EQ(box->text.split(QLatin1Char('\n')), about_case.lines);
    }
}

QWidgetList visible_windows() {
    QWidgetList visible;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            visible.append(window);
    }
    return visible;
}

TEST_F(StandardCommandsTest, NoneCommandDoesNothing) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    const QImage before = surface_copy();
    const QWidgetList windows_before = visible_windows();
    const auto box = run_reading_box([] { command_none(0); });
    EXPECT_FALSE(box.has_value());
    EXPECT_EQ(visible_windows(), windows_before);
    EXPECT_EQ(platform::full_screen_view(), nullptr);
    EXPECT_EQ(surface_copy(), before);
}

// ---------------------------------------------------------------------------------------------
// Exit: the process ends at once with status 0, also while the program thread draws.

using StandardCommandsDeathTest = StandardCommandsTest;

TEST_F(StandardCommandsDeathTest, ExitEndsTheProcessAtOnceWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(command_exit(0), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            give_surface(641, 481);
            std::atomic<bool> drawing{false};
            std::thread program([&] {
                for (int i = 0;; i = (i + 1) % 480) {
                    move_pen_to(0, i);
                    line_to(640, 480 - i);
                    drawing.store(true, std::memory_order_release);
                }
            });
            program.detach();
            while (!drawing.load(std::memory_order_acquire))
                std::this_thread::yield();
            command_exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

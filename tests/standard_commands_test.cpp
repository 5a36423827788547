// The standard commands on the real platform layer: saving as BMP, printing, full screen, About,
// exit and the commands that do nothing.
#include "platform/standard_commands.h"

#include "app/program_state.h"
#include "platform/frame.h"
#include "platform/runtime.h"
#include "platform/surface_view.h"
#include "platform/window_services.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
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

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <thread>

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

// ---------------------------------------------------------------------------------------------
// Saving.

TEST_F(StandardCommandsTest, SavedBmpIsTheWholeSurfacePixelForPixel) {
    // Widths with each amount of row padding, and a surface larger than the screen.
    const QSize sizes[] = {{640, 480}, {641, 481}, {642, 479}, {643, 5}, {1601, 1203}};
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        give_surface(size.width(), size.height());
        draw_test_pattern(size.width(), size.height());
        const QString path = directory.filePath(QStringLiteral("picture-%1.bmp").arg(size.width()));
        bool saved = false;
        const auto box = run_reading_box([&] { saved = platform::save_surface(path); });
        EXPECT_TRUE(saved);
        EXPECT_FALSE(box.has_value()) << box->text.toStdString();
        expect_bmp_of(path, surface_copy());
    }
}

TEST_F(StandardCommandsTest, SaveDialogAsksForABitmapFile) {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    platform::configure_save_dialog(dialog);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Bitmap Files(*.bmp)")});
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("bmp"));
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
}

// Drives the save dialog that command_save shows: types the name and presses Enter, answering
// the question about an existing file with the given button.
struct SaveDialogRun {
    QString title;
    QStringList filters;
    QString suffix;
    std::optional<ShownBox> question;
    bool still_open_after_answer = false;
    std::optional<ShownBox> box_after;
};

SaveDialogRun run_save_command(const QString& directory, const QString& typed_name,
                               QMessageBox::StandardButton answer) {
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
        run.suffix = dialog->defaultSuffix();
        dialog->setDirectory(directory);
        auto* name_edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name_edit == nullptr) {
            ADD_FAILURE() << "no file name field";
            dialog->reject();
            looked_after = true;
            return;
        }
        name_edit->setText(typed_name);
        QTimer::singleShot(0, [&, dialog] {
            QWidget* modal = test_support::wait_for_modal_widget(500);
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr || box == static_cast<QWidget*>(dialog))
                return;
            run.question = ShownBox{"QMessageBox", box->windowTitle(), box->text(), box->icon()};
            box->button(answer)->click();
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
    EXPECT_EQ(run.filters, QStringList{QStringLiteral("Bitmap Files(*.bmp)")});
    EXPECT_EQ(run.suffix, QStringLiteral("bmp"));
    EXPECT_FALSE(run.question.has_value());
    EXPECT_FALSE(run.still_open_after_answer);
    EXPECT_FALSE(run.box_after.has_value()) << run.box_after->text.toStdString();
    expect_bmp_of(directory.filePath(QStringLiteral("dragon.bmp")), surface_copy());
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

// A file size limit makes every write past it fail, as a full disk would, and root is bound by it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_limit_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_limit_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_limit_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_limit_{};
    void (*old_handler_)(int) = nullptr;
};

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
            std::optional<FileSizeLimit> limit;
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
    EXPECT_EXIT(platform::frame()->close(), testing::ExitedWithCode(0), "");
}

} // namespace

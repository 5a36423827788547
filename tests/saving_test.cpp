// Saving the surface as a picture file: the whole surface pixel for pixel as BMP or PNG, with the
// size of a pixel that every picture file states, the save dialog's filters (SVG among them) and
// suffixes, the question before a file is replaced, the names it refuses, and a failed save that
// keeps the old file and says so.
#include "platform/files/picture_file.h"
#include "platform/frame/file_dialogs.h"
#include "platform/frame/save_command.h"
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/files.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/picture_commands.h"
#include "tests/harness/picture_files.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <optional>
#include <sys/resource.h>

namespace {

using namespace harness;

using Saving = ProgramFrameTest;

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
// Saving.

TEST_F(Saving, SavedPictureIsTheWholeSurfacePixelForPixel) {
    // Widths with each amount of row padding, and a surface larger than the screen.
    const QSize sizes[] = {{640, 480}, {641, 481}, {642, 479}, {643, 5}, {1601, 1203}};
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        give_surface(size.width(), size.height());
        draw_test_pattern(size.width(), size.height());
        for (const platform::PictureFormat& format : platform::picture_formats()) {
            // An SVG holds the edges that the program drew, not these pixels (svg_saving_test).
            if (format.kind == platform::PictureKind::svg)
                continue;
            SCOPED_TRACE(format.suffix);
            const QString path = directory.filePath(
                QStringLiteral("picture-%1.%2").arg(size.width()).arg(format.suffix));
            bool saved = false;
            EXPECT_EQ(boxes_shown_by([&] { saved = platform::save_surface(path); }), Boxes{});
            EXPECT_TRUE(saved);
            expect_picture_of(path, format, surface_copy());
            // Printed, it has the size of a picture made without a window, whatever the screen.
            std::string error;
            EXPECT_EQ(read_pixel_density(path.toStdString(), error),
                      std::optional(PixelDensity{3937, 3937}))
                << error;
        }
    }
    // The PNG of a picture of few colours is a small part of the BMP.
    EXPECT_LT(QFileInfo(directory.filePath(QStringLiteral("picture-1601.png"))).size() * 20,
              QFileInfo(directory.filePath(QStringLiteral("picture-1601.bmp"))).size());
}

TEST_F(Saving, SaveDialogAsksForABitmapFileFirstAndOffersPngAndSvg) {
    platform::SafeFileDialog dialog(nullptr, QString());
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
    choose_filter(dialog, 2);
    EXPECT_EQ(dialog.selectedNameFilter(), save_filters[2]);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("svg"));
    choose_filter(dialog, 0);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("bmp"));
}

TEST_F(Saving, SaveCommandAddsTheBmpSuffixAndWrites) {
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
    EXPECT_EQ(run.boxes_after, Boxes{});
    expect_bmp_of(directory.filePath(QStringLiteral("dragon.bmp")), surface_copy());
}

// A name that ends in ".bmp" or ".png" says the format, whichever filter is chosen; a name without
// a suffix gets the chosen filter's suffix and format. (A name with another suffix is refused: see
// picture_dialogs_test.)
TEST_F(Saving, SaveCommandTakesTheFormatFromTheNameOrElseTheFilter) {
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
        EXPECT_EQ(run.boxes_after, Boxes{});
        // The one file, under its name; nothing beside it.
        const QString written = QString::fromUtf8(name_case.written);
        EXPECT_EQ(
            QDir(directory.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{written});
        expect_picture_of(directory.filePath(written), name_case.format, surface_copy());
    }
}

TEST_F(Saving, SaveCommandAsksBeforeReplacingAFile) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("old.bmp"));
    const QByteArray old_content = "an older picture";
    ASSERT_TRUE(write_file(path, old_content));

    const SaveDialogRun kept = run_save_command(directory.path(), "old.bmp", QMessageBox::No);
    ASSERT_TRUE(kept.question.has_value());
    EXPECT_TRUE(kept.question->text.contains(QStringLiteral("old.bmp")));
    EXPECT_TRUE(kept.still_open_after_answer);
    EXPECT_EQ(kept.boxes_after, Boxes{});
    EXPECT_EQ(file_content(path), old_content);

    const SaveDialogRun replaced = run_save_command(directory.path(), "old.bmp", QMessageBox::Yes);
    ASSERT_TRUE(replaced.question.has_value());
    EXPECT_FALSE(replaced.still_open_after_answer);
    EXPECT_EQ(replaced.boxes_after, Boxes{});
    expect_bmp_of(path, surface_copy());
}

// Qt's file dialog reads double quotes as the marks around several names ("a" "b"), so a typed
// name with one would be saved under another name, or replace another file after asking about
// it. Such a name is refused with a box that names it, and nothing is written anywhere.
TEST_F(Saving, SaveCommandRefusesANameWithDoubleQuotes) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    ASSERT_TRUE(QDir(directory.path()).mkdir(QStringLiteral("saves")));
    ASSERT_TRUE(
        write_file(directory.filePath(QStringLiteral("old.bmp")), "an unrelated older picture"));
    const QStringList typed_names = {
        QStringLiteral("saves/a\"b.bmp"),
        QStringLiteral("x\"old.bmp\"y"),
        QStringLiteral("\"old.bmp\""),
    };
    // A name that Qt took to be relative would land in the working folder, which is the test's own
    // here: the build's test folder is shared with the other tests that ctest runs meanwhile.
    const WorkingFolder working_folder;
    for (const QString& typed : typed_names) {
        SCOPED_TRACE(typed.toStdString());
        const auto before = folder_tree_contents(directory.path());
        const SaveDialogRun run = run_save_command(directory.path(), typed, QMessageBox::Yes);
        ASSERT_TRUE(run.question.has_value()) << "the name was taken without a word";
        EXPECT_EQ(run.question->icon, QMessageBox::Warning);
        EXPECT_EQ(run.question->title, QStringLiteral("Сохранить"));
        EXPECT_TRUE(run.question->text.contains(typed)) << run.question->text.toStdString();
        EXPECT_TRUE(run.still_open_after_answer);
        EXPECT_EQ(run.boxes_after, Boxes{});
        EXPECT_EQ(folder_tree_contents(directory.path()), before);
    }
    EXPECT_EQ(folder_tree_contents(working_folder.path()), (QMap<QString, QByteArray>{}));
}

TEST_F(Saving, FailedSaveKeepsTheOldFileAndSaysSo) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString plain_file = directory.filePath(QStringLiteral("plain-file"));
    const QString existing = directory.filePath(QStringLiteral("existing.bmp"));
    const QByteArray old_content = "an older picture that must survive";
    for (const QString& path : {plain_file, existing})
        ASSERT_TRUE(write_file(path, old_content));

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
        const Boxes boxes = boxes_shown_by([&] {
            std::optional<FileSizeLimit> limit;
            if (failing.file_size_limit != 0)
                limit.emplace(failing.file_size_limit);
            saved = platform::save_surface(failing.path);
        });
        EXPECT_FALSE(saved);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].class_name, QStringLiteral("QMessageBox"));
        EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(boxes[0].text.contains(failing.path)) << boxes[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/dragon-picture.bmp")));
    }
    // Both old files are as they were, and no half-written file is left beside them.
    for (const QString& path : {plain_file, existing})
        EXPECT_EQ(file_content(path), old_content) << path.toStdString();
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

} // namespace

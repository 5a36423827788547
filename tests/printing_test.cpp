// Printing the surface: the whole picture across the page with its aspect, a PDF file with the
// picture embedded without loss, a refused print reported, and the print dialog that comes first,
// with the page's orientation that suits the picture.
#include "platform/frame/print_command.h"
#include "platform/test_access.h"
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/files.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/picture_commands.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

using namespace harness;

using Printing = ProgramFrameTest;

TEST_F(Printing, PagePutsTheWholePictureFullWidthWithItsAspect) {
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
        EXPECT_EQ(page.pixel(1, 1), value_pixel(diagonal_colour));
        EXPECT_EQ(page.pixel(area.width() - 1, 1), value_pixel(last_column_colour));
        EXPECT_EQ(page.pixel(1, area.height() - 1), value_pixel(last_row_colour));
        EXPECT_EQ(page.pixel(area.width() / 4, area.height() / 4 + 10),
                  value_pixel(top_left_colour));
        EXPECT_EQ(page.pixel(area.width() * 3 / 4, area.height() / 4),
                  value_pixel(top_right_colour));
        EXPECT_EQ(page.pixel(area.width() / 4 + 10, area.height() * 3 / 4),
                  value_pixel(bottom_left_colour));
        EXPECT_EQ(page.pixel(area.width() * 3 / 4, area.height() * 3 / 4), value_pixel(background));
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
    // Runs from the opening to the closing angle brackets, both included.
    QByteArray dictionary;
    QByteArray data;

    // The data inflated; the size is a first guess that the inflater grows as it needs.
    QByteArray inflated(qsizetype size_guess) const {
        // qUncompress expects the length as four big-endian bytes before the zlib data, which a
        // PDF stream lacks, so they are put in front here. A guess of 924963 (641 * 481 * 3)
        // becomes 00 0E 1D 23. Data that does not inflate gives an empty array.
        QByteArray framed(4, '\0');
        for (int i = 0; i < 4; ++i)
            framed[i] = static_cast<char>((size_guess >> (24 - 8 * i)) & 0xff);
        return qUncompress(framed + data);
    }
};

// Searches the raw bytes of the file, so count() sees only what is written uncompressed; the
// contents of a compressed stream need streams() and then inflated().
struct PdfFile {
    QByteArray bytes;

    int count(const char* pattern) const {
        return static_cast<int>(
            QString::fromLatin1(bytes).count(QRegularExpression(QString::fromLatin1(pattern))));
    }

    QList<PdfStream> streams() const {
        QList<PdfStream> found;
        const QRegularExpression start(QStringLiteral(">>\\s*stream\\r?\\n"));
        // Latin-1 turns each byte into exactly one character, so the offsets of a match in the
        // text are also offsets in bytes. A multi-byte decoding would shift them after the first
        // binary data.
        const QString text = QString::fromLatin1(bytes);
        for (const QRegularExpressionMatch& match : start.globalMatch(text)) {
            // The match begins at the closing brackets, so the search goes back from there to the
            // nearest opening pair. The + 2 below takes the closing pair in: with the opening at
            // 100 and the match at 150, 52 bytes are copied.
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
    // An ASSERT cannot be used in a function that returns a value. After a failed open the bytes
    // are empty, and the header check in expect_pdf_of stops there.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return PdfFile{file.readAll()};
}

// Checks a PDF of the picture: one page, the picture embedded once without loss, drawn with its
// aspect as large as a page of the size in device pixels takes it: across its full width, or down
// its full height where it is too short for that.
void expect_pdf_of(const QString& path, const QImage& picture, QSize page) {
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
    const double scale =
        std::min(double(page.width()) / picture.width(), double(page.height()) / picture.height());
    EXPECT_NEAR(drawn_width, scale * picture.width(), 1.0);
    EXPECT_NEAR(drawn_height, scale * picture.height(), 2.0);
}

// The page of a PDF of one page: its size in points.
QSizeF pdf_page_size(const QString& path) {
    const QRegularExpression media_box(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    const QRegularExpressionMatch box = media_box.match(QString::fromLatin1(read_pdf(path).bytes));
    EXPECT_TRUE(box.hasMatch()) << "no page size in " << path.toStdString();
    return QSizeF(box.captured(1).toDouble(), box.captured(2).toDouble());
}

// The page, in device pixels, of a printer of high resolution on the orientation.
QSize page_of(QPageLayout::Orientation orientation) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation);
    return QSize(printer.width(), printer.height());
}

TEST_F(Printing, PrintsToAPdfFileWithALosslessImage) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("dragon.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    bool printed = false;
    EXPECT_EQ(
        boxes_shown_by([&] { printed = platform::print_surface(pdf_printer(printer, path)); }),
        Boxes{});
    EXPECT_TRUE(printed);
    expect_pdf_of(path, surface_copy(), QSize(printer.width(), printer.height()));

    // Printed again over the first file: replaced whole, and nothing left beside it.
    draw_test_pattern(641, 481);
    run_on_program_thread([] { fill_block(0, 0, 99, 99, new_block_colour); });
    platform::flush_surface_changes();
    QPrinter again(QPrinter::HighResolution);
    printed = false;
    EXPECT_EQ(boxes_shown_by([&] { printed = platform::print_surface(pdf_printer(again, path)); }),
              Boxes{});
    EXPECT_TRUE(printed);
    expect_pdf_of(path, surface_copy(), QSize(again.width(), again.height()));
    EXPECT_EQ(
        QDir(directory.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("dragon.pdf")});
}

TEST_F(Printing, RefusedPrintIsReported) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString plain_file = directory.filePath(QStringLiteral("plain-file"));
    ASSERT_TRUE(write_file(plain_file, {}));
    const QString path = plain_file + QStringLiteral("/dragon.pdf");
    QPrinter printer(QPrinter::HighResolution);
    bool printed = true;
    const Boxes boxes =
        boxes_shown_by([&] { printed = platform::print_surface(pdf_printer(printer, path)); });
    EXPECT_FALSE(printed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].class_name, QStringLiteral("QMessageBox"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Печать"));
    EXPECT_TRUE(boxes[0].text.contains(path)) << boxes[0].text.toStdString();
}

TEST_F(Printing, PrintCommandAsksThenPrints) {
    give_surface(641, 481);
    draw_test_pattern(641, 481);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("through-the-dialog.pdf"));

    // Cancelled: nothing printed, nothing said.
    const PrintDialogRun cancelled = run_print_command(std::nullopt);
    EXPECT_EQ(cancelled.dialog.class_name, QStringLiteral("QPrintDialog"));
    EXPECT_EQ(cancelled.dialog.title, QStringLiteral("Печать"));
    EXPECT_EQ(cancelled.boxes_after, Boxes{});
    EXPECT_FALSE(QFile::exists(path));

    // With no printer installed, the dialog prints to a PDF file.
    const PrintDialogRun printed = run_print_command(path);
    EXPECT_EQ(printed.dialog.class_name, QStringLiteral("QPrintDialog"));
    EXPECT_EQ(printed.boxes_after, Boxes{});
    expect_pdf_of(path, surface_copy(), page_of(QPageLayout::Landscape));
}

// The print dialog offers the page's orientation on which the picture comes out largest, and the
// page is printed on it, unless the user chose the other one in the dialog.
TEST_F(Printing, PrintsOnTheOrientationThatSuitsThePictureUnlessTheUserChoseOne) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    using enum QPageLayout::Orientation;
    struct OrientationCase {
        const char* what;
        QSize picture;
        std::optional<QPageLayout::Orientation> chosen;
        QPageLayout::Orientation offered, printed;
    };
    const OrientationCase cases[] = {
        {"wider than tall", {641, 481}, std::nullopt, Landscape, Landscape},
        {"taller than wide", {481, 641}, std::nullopt, Portrait, Portrait},
        {"as tall as wide", {500, 500}, std::nullopt, Portrait, Portrait},
        {"wider than tall, portrait chosen", {641, 481}, Portrait, Landscape, Portrait},
        {"taller than wide, landscape chosen", {481, 641}, Landscape, Portrait, Landscape},
    };
    for (const OrientationCase& orientation_case : cases) {
        SCOPED_TRACE(orientation_case.what);
        const QSize size = orientation_case.picture;
        give_surface(size.width(), size.height());
        draw_test_pattern(size.width(), size.height());
        const QString path = directory.filePath(QString::fromUtf8(orientation_case.what) + ".pdf");
        const PrintDialogRun run = run_print_command(path, orientation_case.chosen);
        EXPECT_EQ(run.offered_orientation, orientation_case.offered);
        EXPECT_EQ(run.boxes_after, Boxes{});
        const QSizeF page = pdf_page_size(path);
        EXPECT_EQ(page.width() > page.height(), orientation_case.printed == Landscape)
            << "a page of " << page.width() << " x " << page.height() << " points";
        expect_pdf_of(path, surface_copy(), page_of(orientation_case.printed));
    }
}

} // namespace

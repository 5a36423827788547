// The PNG encoder: every file it writes is a well-formed PNG (chunks, checksums, one zlib stream
// whose Adler-32 holds) that decodes to exactly the picture's pixels and states the size of its
// pixels, whatever the level, the row filter, the number of threads and the picture's shape; and
// when memory runs short it says so instead of ending the process.
#include "platform/files/png_encoder.h"
#include "tests/harness/files.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace harness;

using platform::PngEncoding;
using platform::PngRowFilter;

std::uint32_t big_endian(const QByteArray& bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<std::uint8_t>(bytes[at + i]); };
    return std::uint32_t{byte(0)} << 24 | std::uint32_t{byte(1)} << 16 |
           std::uint32_t{byte(2)} << 8 | byte(3);
}

struct Chunk {
    std::string type;
    QByteArray data;
};

// The file's chunks after the signature, each checked against its CRC; fails the test at the
// first fault.
std::vector<Chunk> chunks_of(const QByteArray& file) {
    std::vector<Chunk> chunks;
    EXPECT_TRUE(file.startsWith("\x89PNG\r\n\x1a\n"));
    qsizetype at = 8;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = big_endian(file, at);
        if (at + 12 + static_cast<qsizetype>(length) > file.size()) {
            ADD_FAILURE() << "a chunk runs past the end of the file";
            break;
        }
        const QByteArray type_and_data = file.mid(at + 4, 4 + length);
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type_and_data.constData()),
                                static_cast<uInt>(type_and_data.size()));
        EXPECT_EQ(big_endian(file, at + 8 + length), static_cast<std::uint32_t>(crc))
            << "chunk at " << at;
        chunks.push_back({type_and_data.left(4).toStdString(), type_and_data.mid(4)});
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last chunk";
    return chunks;
}

// The picture's rows as the file holds them, filter bytes included: its IDAT chunks inflated as
// one zlib stream, which must end exactly there with its Adler-32 right.
QByteArray inflated_rows(const std::vector<Chunk>& chunks) {
    QByteArray stream;
    for (const Chunk& chunk : chunks)
        if (chunk.type == "IDAT")
            stream += chunk.data;
    z_stream inflater{};
    EXPECT_EQ(inflateInit(&inflater), Z_OK);
    QByteArray rows;
    std::vector<unsigned char> buffer(1 << 16);
    inflater.next_in = reinterpret_cast<Bytef*>(stream.data());
    inflater.avail_in = static_cast<uInt>(stream.size());
    int result = Z_OK;
    while (result == Z_OK) {
        inflater.next_out = buffer.data();
        inflater.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&inflater, Z_NO_FLUSH);
        rows.append(reinterpret_cast<const char*>(buffer.data()),
                    static_cast<qsizetype>(buffer.size() - inflater.avail_out));
    }
    EXPECT_EQ(result, Z_STREAM_END) << "the zlib stream is broken or its checksum is wrong";
    EXPECT_EQ(inflater.avail_in, 0u) << "bytes after the end of the zlib stream";
    inflateEnd(&inflater);
    return rows;
}

// Encodes the picture and checks the whole file; returns its bytes.
QByteArray encode_and_check(const QImage& picture, const PngEncoding& encoding) {
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    const platform::FileWriteResult result = platform::write_png(picture, buffer, encoding);
    EXPECT_TRUE(result.written()) << result.reason.toStdString();

    const std::vector<Chunk> chunks = chunks_of(file);
    EXPECT_GE(chunks.size(), 4u);
    if (chunks.size() < 4)
        return file;
    // The header: the size, 8 bits per sample, RGB, deflate, adaptive filtering, no interlace.
    const Chunk& header = chunks.front();
    EXPECT_EQ(header.type, "IHDR");
    EXPECT_EQ(header.data.size(), 13);
    EXPECT_EQ(big_endian(header.data, 0), static_cast<std::uint32_t>(picture.width()));
    EXPECT_EQ(big_endian(header.data, 4), static_cast<std::uint32_t>(picture.height()));
    EXPECT_EQ(header.data.mid(8), QByteArray("\x08\x02\x00\x00\x00", 5));
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.isEmpty());
    // The size of a pixel on paper, as the picture has it: pixels a metre across and down.
    const Chunk& density = chunks[1];
    EXPECT_EQ(density.type, "pHYs");
    EXPECT_EQ(density.data.size(), 9);
    EXPECT_EQ(big_endian(density.data, 0), static_cast<std::uint32_t>(picture.dotsPerMeterX()));
    EXPECT_EQ(big_endian(density.data, 4), static_cast<std::uint32_t>(picture.dotsPerMeterY()));
    EXPECT_EQ(density.data.mid(8), QByteArray("\x01", 1)); // the metre
    for (std::size_t i = 2; i + 1 < chunks.size(); ++i)
        EXPECT_EQ(chunks[i].type, "IDAT");

    // Every row once, each with one of the filters the settings allow.
    const QByteArray rows = inflated_rows(chunks);
    const qsizetype row_size = 1 + 3 * static_cast<qsizetype>(picture.width());
    EXPECT_EQ(rows.size(), row_size * picture.height());
    for (qsizetype at = 0; at < rows.size(); at += row_size) {
        const char filter = rows[at];
        const bool allowed = encoding.row_filter == PngRowFilter::none ? filter == 0
                             : encoding.row_filter == PngRowFilter::up ? filter == 2
                                                                       : filter == 0 || filter == 2;
        EXPECT_TRUE(allowed) << "row " << at / row_size << " has filter " << int(filter);
    }

    // And an independent decoder reads the picture's pixels, every one.
    QImage read_back = QImage::fromData(file, "PNG");
    EXPECT_FALSE(read_back.isNull());
    read_back = read_back.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(read_back, picture.convertToFormat(QImage::Format_RGB32));
    return file;
}

QImage filled(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Every pixel its own colour: nothing for deflate to find, so the file is larger than the
// pixels and its output grows many times.
QImage noise(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    std::mt19937 random(width * 7919 + height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, 0xff000000u | (random() & 0xffffffu));
    return picture;
}

// A dragon-like drawing: 1-pixel lines in many colours on grey, the rows below differing little
// from those above.
QImage line_art(int width, int height) {
    QImage picture = filled(width, height, qRgb(127, 127, 127));
    for (int y = 3; y < height; y += 4)
        for (int x = (y / 4) % 5; x < width; x += 3)
            picture.setPixel(x, y, qRgb(x & 0xff, 100, (x * y) & 0xff));
    for (int x = 2; x < width; x += 6)
        for (int y = 0; y < height; ++y)
            picture.setPixel(x, y, qRgb(0, 100, 0));
    return picture;
}

// The picture with pixels of the size on paper: so many a metre across and down.
QImage at_density(QImage picture, int across, int down) {
    picture.setDotsPerMeterX(across);
    picture.setDotsPerMeterY(down);
    return picture;
}

// Every pixel differs from its neighbours, in an odd size, so that a row or a colour channel out
// of place shows.
QImage pattern(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y) & 0xff, (y * 11 + 3 * x) & 0xff, (x ^ y) * 5));
    return picture;
}

} // namespace

TEST(PngEncoder, EveryFileDecodesToThePicturesPixels) {
    struct Picture {
        const char* what;
        QImage image;
    };
    const Picture pictures[] = {
        {"one pixel", filled(1, 1, qRgb(1, 2, 3))},
        {"one row", pattern(333, 1)},
        {"one column, more bands than threads", pattern(1, 997)},
        {"an odd size", pattern(37, 23)},
        {"tall and thin: many bands", pattern(5, 700)},
        {"noise that does not compress", noise(300, 211)},
        {"line art", line_art(641, 481)},
        {"a wide picture in one band", line_art(4001, 9)},
        {"white", filled(640, 480, qRgb(255, 255, 255))},
        {"not RGB32: ARGB with alpha dropped",
         pattern(51, 40).convertToFormat(QImage::Format_ARGB32)},
        {"100 dpi, the surface's", at_density(pattern(20, 10), 3937, 3937)},
        {"300 dpi across, 150 down", at_density(pattern(20, 10), 11811, 5906)},
    };
    const PngEncoding encodings[] = {
        {},
        {6, PngRowFilter::none, 1},
        {6, PngRowFilter::up, 3},
        {1, PngRowFilter::smaller_of_none_and_up, 2},
        {9, PngRowFilter::smaller_of_none_and_up, 16},
    };
    for (const Picture& picture : pictures) {
        for (const PngEncoding& encoding : encodings) {
            SCOPED_TRACE(testing::Message()
                         << picture.what << ", level " << encoding.level << ", filter "
                         << int(encoding.row_filter) << ", threads " << encoding.threads);
            encode_and_check(picture.image, encoding);
        }
    }
}

TEST(PngEncoder, ChoosesTheFilterThatSuitsEachBand) {
    // Above, pixels black or white at random, whose rows are best left as they are: the
    // difference of two such rows takes three values. Below, the same row of random colours
    // again and again, longer than deflate's window, so that only the difference to the row
    // above (all zero) finds what repeats. The bands' own filters beat either filter alone.
    const int width = 12000, height = 64;
    QImage picture(width, height, QImage::Format_RGB32);
    std::mt19937 random(1);
    std::vector<QRgb> stripes(width);
    for (QRgb& stripe : stripes)
        stripe = 0xff000000u | (random() & 0xffffffu);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             y >= height / 2 ? stripes[x]
                             : random() & 1u ? qRgb(255, 255, 255)
                                             : qRgb(0, 0, 0));
    const qsizetype both =
        encode_and_check(picture, {6, PngRowFilter::smaller_of_none_and_up, 4}).size();
    EXPECT_LT(both, encode_and_check(picture, {6, PngRowFilter::none, 4}).size());
    EXPECT_LT(both, encode_and_check(picture, {6, PngRowFilter::up, 4}).size());
}

// Each case runs in a new process of its own, started afresh: in this one, threads have already
// reserved address space for their heaps, and allocations would find room there whatever the
// limit.
TEST(PngEncoder, SaysWhenMemoryRunsShortAndManagesWithFewerThreads) {
    if (!address_space_can_be_limited())
        GTEST_SKIP() << "the sanitizers' own memory cannot live under a limit";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        QImage (*picture)();
        std::size_t more_bytes; // the address space the encoder may add to what there is
        int threads;
        bool written;
    };
    const Case cases[] = {
        // The noise compresses to more than its 11 MB of pixels, which the limit does not give.
        {"no room for the compressed bytes", [] { return noise(2500, 1500); }, 2 << 20, 2, false},
        // Sixteen threads would map 8 MB of stack each; the limit gives room for a few, and
        // the rest of the work falls to them.
        {"room for only a few threads", [] { return line_art(3200, 2400); }, 40 << 20, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto encode_under_limit = [&c] {
            const QImage picture = c.picture();
            QByteArray file;
            file.reserve(16 << 20); // the file's bytes are not the encoder's to find room for
            QBuffer buffer(&file);
            buffer.open(QIODevice::WriteOnly);
            platform::FileWriteResult result;
            {
                const AddressSpaceLimit limit(c.more_bytes);
                result = platform::write_png(picture, buffer,
                                             {6, PngRowFilter::smaller_of_none_and_up, c.threads});
            }
            if (result.written() != c.written)
                std::_Exit(1);
            if (!c.written)
                std::_Exit(result.error_number == ENOMEM && !result.reason.isEmpty() ? 0 : 2);
            const QImage read_back = QImage::fromData(file, "PNG");
            std::_Exit(read_back.convertToFormat(QImage::Format_RGB32) == picture ? 0 : 3);
        };
        EXPECT_EXIT(encode_under_limit(), testing::ExitedWithCode(0), "")
            << "1: written or not the wrong way, 2: not ENOMEM, 3: other pixels";
    }
}

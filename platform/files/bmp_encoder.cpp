// The BMP encoder. Qt's writer turns the rows one by one on one thread, which took a fifth of a
// whole order-23 picture's time on 3200 x 2400 (picture_command_bench, dragon_render/bmp).
#include "platform/files/bmp_encoder.h"

#include "platform/thread_pool.h"

#include <QIODevice>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

constexpr std::int64_t header_bytes = 54;
// About as many bytes a stretch as the device writes at once, and few enough that the largest
// surface's file needs little memory besides the surface.
constexpr std::int64_t stretch_bytes = std::int64_t{8} << 20;

constexpr OwnRefusal write_refused{0, u"Рисунок не удалось записать.",
                                   "the picture could not be written"};

void put_16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_32(std::uint8_t* at, std::uint32_t value) {
    put_16(at, value);
    put_16(at + 2, value >> 16);
}

std::array<std::uint8_t, header_bytes> header(const QImage& picture, std::int64_t row_bytes) {
    const auto image_bytes = static_cast<std::uint32_t>(row_bytes * picture.height());
    std::array<std::uint8_t, header_bytes> bytes{};
    bytes[0] = 'B';
    bytes[1] = 'M';
    put_32(&bytes[2], static_cast<std::uint32_t>(header_bytes) + image_bytes);
    put_32(&bytes[10], static_cast<std::uint32_t>(header_bytes)); // where the rows start
    put_32(&bytes[14], 40);                                       // the size of the info header
    put_32(&bytes[18], static_cast<std::uint32_t>(picture.width()));
    put_32(&bytes[22], static_cast<std::uint32_t>(picture.height())); // positive: bottom up
    put_16(&bytes[26], 1);                                            // one plane
    put_16(&bytes[28], 24);                                           // bits a pixel
    put_32(&bytes[34], image_bytes);
    put_32(&bytes[38], static_cast<std::uint32_t>(picture.dotsPerMeterX()));
    put_32(&bytes[42], static_cast<std::uint32_t>(picture.dotsPerMeterY()));
    return bytes;
}

// Row y of the picture as the file holds it: a pixel 0xffRRGGBB lies in memory as blue, green,
// red and an unused byte, and the file keeps the first three. The padding stays zero.
void turn_row(const QImage& picture, int y, std::uint8_t* row) {
    const auto* pixel = reinterpret_cast<const std::uint8_t*>(picture.constScanLine(y));
    const int width = picture.width();
    for (int x = 0; x < width; ++x) {
        row[3 * x] = pixel[4 * x];
        row[3 * x + 1] = pixel[4 * x + 1];
        row[3 * x + 2] = pixel[4 * x + 2];
    }
}

} // namespace

FileWriteResult write_bmp(const QImage& picture, QIODevice& device) {
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    const std::int64_t row_bytes = (std::int64_t{rgb.width()} * 3 + 3) / 4 * 4;
    const auto head = header(rgb, row_bytes);
    if (device.write(reinterpret_cast<const char*>(head.data()), header_bytes) != header_bytes)
        return own_refusal(write_refused);
    const int rows_a_stretch =
        static_cast<int>(std::clamp<std::int64_t>(stretch_bytes / row_bytes, 1, rgb.height()));
    std::vector<std::uint8_t> stretch(static_cast<std::size_t>(rows_a_stretch * row_bytes));
    const int threads = core_count();
    // The file's rows go from the picture's bottom row up.
    for (int first = 0; first < rgb.height(); first += rows_a_stretch) {
        const int rows = std::min(rows_a_stretch, rgb.height() - first);
        const std::size_t parts = static_cast<std::size_t>(std::min(rows, threads));
        run_parts(threads, parts, [&](std::size_t part, int) {
            const Share share = share_of(part, parts, rows);
            for (auto row = share.first; row < share.end; ++row)
                turn_row(rgb, rgb.height() - 1 - (first + static_cast<int>(row)),
                         stretch.data() + row * row_bytes);
        });
        const std::int64_t bytes = rows * row_bytes;
        if (device.write(reinterpret_cast<const char*>(stretch.data()), bytes) != bytes)
            return own_refusal(write_refused);
    }
    return {};
}

} // namespace platform

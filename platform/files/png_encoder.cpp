// The PNG encoder: bands of rows filtered and deflated on several threads, then one file.
//
// Each band is compressed as a raw deflate stream of its own, which ends on a byte boundary (a
// sync flush) and is not marked final, so the bands' streams laid end to end are one valid
// stream; only the last band finishes it. The zlib header goes before the first band and the
// Adler-32 of all filtered bytes, combined from the bands' own, after the last. A band's first
// row is filtered against the row above it like any other, so the filtering does not depend on
// where the bands are cut; only matches across a cut are lost, a few hundred bytes a picture.
#include "platform/files/png_encoder.h"

#include "platform/thread_pool.h"

#include <QIODevice>
#include <QImage>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace platform {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int largest_thread_count = 16;
// Bands per thread: enough that a thread whose bands are all background does not leave the
// others the dragon's rows alone.
constexpr int bands_per_thread = 4;
constexpr int fewest_rows_per_band = 16;
// How much a band's compressed bytes grow by at a time, and the room that deflate always gets:
// a flush that finds less ends with the output full and has to be asked again, and zlib warns
// that asking again may then put a second flush marker.
constexpr std::size_t output_step = std::size_t{1} << 16;
constexpr std::size_t least_output_room = 64;

constexpr unsigned char png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr unsigned char filter_none = 0;
constexpr unsigned char filter_up = 2;
// The trial that picks a band's filter: its first rows, at zlib's fastest level.
constexpr int trial_rows = 8;
constexpr int trial_level = 1;

// Thrown inside the encoder when zlib or an allocation fails; caught before write_png returns.
struct OutOfMemory {};

void put_u32(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

// A raw deflate stream that a thread keeps from band to band. What it gives goes into a byte
// vector, or, for a trial, is only counted.
class Deflater {
public:
    // The room for a trial's output is had here, with zlib's state, so that a thread has all it
    // keeps before it compresses its first band.
    explicit Deflater(int level) : scratch_(output_step) {
        // Raw deflate, a 32 KiB window and zlib's default memory level.
        if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw OutOfMemory{};
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // A new stream into the output, or into nothing but the count when it is null.
    void start(Bytes* output) {
        deflateReset(&stream_);
        output_ = output != nullptr ? output : &scratch_;
        counting_ = output == nullptr;
        written_ = 0;
        counted_ = 0;
    }

    void add(std::span<const unsigned char> bytes) { run(bytes, Z_NO_FLUSH); }

    // Ends the band: byte-aligned and open for the next band, or the stream's last block. The
    // output then holds exactly what the stream gave.
    void end(bool last) {
        run({}, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (!counting_)
            output_->resize(written_);
    }

    // The bytes given since start.
    std::size_t counted() const { return counted_; }

private:
    void run(std::span<const unsigned char> bytes, int flush) {
        stream_.next_in = const_cast<unsigned char*>(bytes.data());
        stream_.avail_in = static_cast<uInt>(bytes.size());
        for (;;) {
            if (output_->size() - written_ < least_output_room) {
                try {
                    output_->resize(written_ + output_step);
                } catch (const std::bad_alloc&) {
                    throw OutOfMemory{};
                }
            }
            stream_.next_out = output_->data() + written_;
            stream_.avail_out = static_cast<uInt>(output_->size() - written_);
            const int result = deflate(&stream_, flush);
            const std::size_t given = output_->size() - written_ - stream_.avail_out;
            counted_ += given;
            // A trial keeps nothing: its output space is used again and again.
            written_ = counting_ ? 0 : written_ + given;
            if (result == Z_STREAM_ERROR)
                throw OutOfMemory{};
            // Done once the input is taken and the output had room to spare: deflate then has
            // nothing more to give for this flush.
            if (stream_.avail_in == 0 && stream_.avail_out != 0)
                return;
        }
    }

    z_stream stream_{};
    Bytes* output_ = nullptr;
    bool counting_ = false;
    Bytes scratch_;
    std::size_t written_ = 0;
    std::size_t counted_ = 0;
};

struct Band {
    int first_row = 0;
    int end_row = 0; // one past the last
    Bytes compressed;
    uLong adler = 0;
    std::size_t filtered_size = 0;
};

// Everything the bands share: the picture, the settings and the bands.
class BandEncoder {
public:
    BandEncoder(const QImage& picture, const PngEncoding& encoding)
        : picture_(picture), encoding_(encoding),
          row_bytes_(static_cast<std::size_t>(picture.width()) * 3) {
        const int height = picture.height();
        const int threads = thread_count();
        const int rows = std::max(fewest_rows_per_band, (height + threads * bands_per_thread - 1) /
                                                            (threads * bands_per_thread));
        for (int first = 0; first < height; first += rows)
            bands_.push_back(Band{first, std::min(first + rows, height), {}, 0, 0});
    }

    // Compresses every band on as many threads as the settings ask and the system gives, each
    // keeping its streams and rows from band to band. Returns false when memory ran short for any
    // of them.
    bool run() {
        try {
            // Each thread's work is made by that thread, away from the others': side by side in
            // one array, the streams of two threads share cache lines, which cost the encoder 3 %
            // (measured against its own threads, in one process).
            const int threads = thread_count();
            std::vector<std::unique_ptr<Work>> works(static_cast<std::size_t>(threads));
            run_parts(threads, bands_.size(), [&](std::size_t band, int thread) {
                std::unique_ptr<Work>& work = works[static_cast<std::size_t>(thread)];
                if (!work)
                    work = std::make_unique<Work>(encoding_.level, row_bytes_);
                compress(*work, bands_[band], band + 1 == bands_.size());
            });
        } catch (const OutOfMemory&) {
            return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    std::vector<Band>& bands() { return bands_; }

private:
    // What one thread keeps from band to band: its streams and rows.
    struct Work {
        Deflater trial{trial_level};
        Deflater final;
        Bytes row, above, filtered;
        explicit Work(int level, std::size_t row_bytes)
            : final(level), row(row_bytes), above(row_bytes), filtered(row_bytes + 1) {}
    };

    int thread_count() const {
        const int wanted = encoding_.threads > 0 ? encoding_.threads : core_count();
        return std::clamp(wanted, 1, largest_thread_count);
    }

    // The row as PNG's bytes: red, green, blue for each pixel.
    void unpack_row(int y, unsigned char* out) const {
        const auto* pixels = reinterpret_cast<const QRgb*>(picture_.constScanLine(y));
        for (int x = 0; x < picture_.width(); ++x) {
            const QRgb pixel = pixels[x];
            out[3 * x] = static_cast<unsigned char>(pixel >> 16);
            out[3 * x + 1] = static_cast<unsigned char>(pixel >> 8);
            out[3 * x + 2] = static_cast<unsigned char>(pixel);
        }
    }

    // Rows first to end (one past the last) of the picture, each filtered, to the deflater.
    void deflate_rows(Work& work, Deflater& deflater, unsigned char filter, int first, int end,
                      uLong* adler) const {
        if (first > 0)
            unpack_row(first - 1, work.above.data());
        else
            std::fill(work.above.begin(), work.above.end(), 0);
        work.filtered[0] = filter;
        for (int y = first; y < end; ++y) {
            unpack_row(y, work.row.data());
            unsigned char* out = work.filtered.data() + 1;
            if (filter == filter_up) {
                for (std::size_t i = 0; i < row_bytes_; ++i)
                    out[i] = static_cast<unsigned char>(work.row[i] - work.above[i]);
                work.row.swap(work.above);
            } else {
                std::copy(work.row.begin(), work.row.end(), out);
            }
            if (adler != nullptr)
                *adler = adler32_z(*adler, work.filtered.data(), work.filtered.size());
            deflater.add(work.filtered);
        }
    }

    // The band's filter: the one given, or whichever compresses the band's first rows smaller
    // at zlib's fastest level. Compressing the whole band both ways at the real level finds
    // the same filter in nearly every band of a dragon, at twice the work (png_encoder_bench).
    unsigned char band_filter(Work& work, const Band& band) const {
        if (encoding_.row_filter == PngRowFilter::none)
            return filter_none;
        if (encoding_.row_filter == PngRowFilter::up)
            return filter_up;
        const int trial_end = std::min(band.end_row, band.first_row + trial_rows);
        std::size_t sizes[2] = {};
        for (const unsigned char filter : {filter_none, filter_up}) {
            work.trial.start(nullptr);
            deflate_rows(work, work.trial, filter, band.first_row, trial_end, nullptr);
            work.trial.end(true);
            sizes[filter == filter_up] = work.trial.counted();
        }
        return sizes[1] < sizes[0] ? filter_up : filter_none;
    }

    void compress(Work& work, Band& band, bool last) {
        const unsigned char filter = band_filter(work, band);
        band.adler = adler32_z(0, nullptr, 0);
        work.final.start(&band.compressed);
        deflate_rows(work, work.final, filter, band.first_row, band.end_row, &band.adler);
        work.final.end(last);
        band.filtered_size =
            static_cast<std::size_t>(band.end_row - band.first_row) * (row_bytes_ + 1);
    }

    const QImage& picture_;
    PngEncoding encoding_;
    std::size_t row_bytes_;
    std::vector<Band> bands_;
};

// A chunk: its length, type, the data given in parts, and the CRC of type and data.
void write_chunk(QIODevice& device, const char (&type)[5],
                 std::initializer_list<std::span<const unsigned char>> parts) {
    std::size_t length = 0;
    for (const auto& part : parts)
        length += part.size();
    unsigned char head[8];
    put_u32(head, static_cast<std::uint32_t>(length));
    std::copy(type, type + 4, head + 4);
    device.write(reinterpret_cast<const char*>(head), sizeof head);
    uLong crc = crc32_z(0, head + 4, 4);
    for (const auto& part : parts) {
        // zlib takes a null buffer as the request for a fresh checksum.
        if (part.empty())
            continue;
        device.write(reinterpret_cast<const char*>(part.data()), static_cast<qint64>(part.size()));
        crc = crc32_z(crc, part.data(), part.size());
    }
    unsigned char tail[4];
    put_u32(tail, static_cast<std::uint32_t>(crc));
    device.write(reinterpret_cast<const char*>(tail), sizeof tail);
}

// The zlib header: deflate with a 32 KiB window, the level's class, and the check bits.
std::array<unsigned char, 2> zlib_header(int level) {
    const unsigned method = 0x78;
    const unsigned level_class = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned flags = level_class << 6;
    flags += 31 - (method * 256 + flags) % 31;
    return {static_cast<unsigned char>(method), static_cast<unsigned char>(flags)};
}

void write_file(QIODevice& device, const QImage& picture, int level, std::vector<Band>& bands) {
    device.write(reinterpret_cast<const char*>(png_signature), sizeof png_signature);
    // Width, height, 8 bits per sample, colour type 2 (RGB), deflate, adaptive filters, no
    // interlacing.
    unsigned char header[13] = {};
    put_u32(header, static_cast<std::uint32_t>(picture.width()));
    put_u32(header + 4, static_cast<std::uint32_t>(picture.height()));
    header[8] = 8;
    header[9] = 2;
    write_chunk(device, "IHDR", {header});
    // The size of a pixel on paper, as a BMP states it: pixels a metre across and down.
    unsigned char density[9] = {};
    put_u32(density, static_cast<std::uint32_t>(picture.dotsPerMeterX()));
    put_u32(density + 4, static_cast<std::uint32_t>(picture.dotsPerMeterY()));
    density[8] = 1; // the metre
    write_chunk(device, "pHYs", {density});

    const std::array<unsigned char, 2> stream_header = zlib_header(level);
    uLong adler = bands.front().adler;
    for (std::size_t i = 1; i < bands.size(); ++i)
        adler =
            adler32_combine(adler, bands[i].adler, static_cast<z_off_t>(bands[i].filtered_size));
    unsigned char stream_end[4];
    put_u32(stream_end, static_cast<std::uint32_t>(adler));
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const bool first = i == 0;
        const bool last = i + 1 == bands.size();
        write_chunk(
            device, "IDAT",
            {first ? std::span<const unsigned char>(stream_header)
                   : std::span<const unsigned char>(),
             bands[i].compressed,
             last ? std::span<const unsigned char>(stream_end) : std::span<const unsigned char>()});
        Bytes().swap(bands[i].compressed);
    }
    write_chunk(device, "IEND", {});
}

// Encodes the picture and writes the file; false when memory ran short, before anything is
// written.
bool encode_and_write(const QImage& picture, const PngEncoding& encoding, QIODevice& device) {
    BandEncoder encoder(picture, encoding);
    if (!encoder.run())
        return false;
    write_file(device, picture, encoding.level, encoder.bands());
    return true;
}

} // namespace

FileWriteResult write_png(const QImage& picture, QIODevice& device, const PngEncoding& encoding) {
    assert(!picture.isNull() && "a PNG needs a picture");
    try {
        const QImage rgb32 = picture.format() == QImage::Format_RGB32
                                 ? picture
                                 : picture.convertToFormat(QImage::Format_RGB32);
        if (rgb32.isNull())
            return system_refusal(ENOMEM);
        // Threads take memory of their own (a stack, zlib's state, their band's bytes). Where it
        // runs short with many of them, one thread alone may still have enough.
        PngEncoding alone = encoding;
        alone.threads = 1;
        if (!encode_and_write(rgb32, encoding, device) &&
            (encoding.threads == 1 || !encode_and_write(rgb32, alone, device)))
            return system_refusal(ENOMEM);
    } catch (const std::bad_alloc&) {
        return system_refusal(ENOMEM);
    }
    return {};
}

} // namespace platform

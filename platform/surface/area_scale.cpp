// The scale by area: a table of weights for each axis, then sums over them, down the rows first
// and then across.
#include "platform/surface/area_scale.h"

#include "platform/thread_pool.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <numeric>

namespace platform {

static_assert(std::endian::native == std::endian::little,
              "a pixel's bytes are taken as blue, green, red and alpha");

namespace {

// A band of rows for another thread has at least this many target pixels, and there are at most
// this many bands.
constexpr std::int64_t band_pixels_at_least = 1 << 17;
constexpr int most_bands = 4;

// Rounds a sum of weighed channel values to the nearest whole mean, halves up: the divisor is the
// sum of the weights. Half the divisor, rounded down, is added first: for an odd divisor no mean
// lies halfway between two values, so rounding it down loses nothing.
class Mean {
public:
    explicit Mean(std::uint64_t divisor)
        : divisor_(divisor), half_(divisor / 2),
          // For sums below 2^32 and a divisor below 2^32, multiplying by the divisor's inverse,
          // rounded up to 64 bits, and keeping the top 64 bits of the product divides exactly.
          inverse_(divisor > 1 && divisor < (std::uint64_t{1} << 32) ? UINT64_MAX / divisor + 1
                                                                     : 0) {}

    // A sum whose value, half the divisor added, stays below 2^32.
    std::uint32_t of_narrow(std::uint64_t sum) const {
        const std::uint64_t rounded = sum + half_;
        if (inverse_ == 0)
            return static_cast<std::uint32_t>(rounded / divisor_);
        return static_cast<std::uint32_t>((static_cast<unsigned __int128>(rounded) * inverse_) >>
                                          64);
    }

    std::uint32_t of_wide(std::uint64_t sum) const {
        return static_cast<std::uint32_t>((sum + half_) / divisor_);
    }

private:
    std::uint64_t divisor_;
    std::uint64_t half_;
    std::uint64_t inverse_;
};

} // namespace

AreaScale::Axis::Axis(std::int32_t source, std::int32_t target)
    : source_length(source), target_length(target) {
    assert(source > 0 && target > 0 && "both sizes have pixels");
    const std::int64_t common = std::gcd(source, target);
    const std::int64_t source_pixel = target / common;
    const std::int64_t target_pixel = source / common;
    target_unit = static_cast<std::uint32_t>(target_pixel);
    first.resize(static_cast<std::size_t>(target));
    begin.resize(static_cast<std::size_t>(target) + 1);
    weights.reserve(static_cast<std::size_t>(source) + static_cast<std::size_t>(target));
    for (std::int32_t pixel = 0; pixel < target; ++pixel) {
        const std::int64_t low = pixel * target_pixel;
        const std::int64_t high = low + target_pixel;
        const auto first_source = static_cast<std::int32_t>(low / source_pixel);
        const auto last_source = static_cast<std::int32_t>((high - 1) / source_pixel);
        first[pixel] = first_source;
        begin[pixel] = static_cast<std::int32_t>(weights.size());
        for (std::int32_t covered = first_source; covered <= last_source; ++covered) {
            const std::int64_t from = std::max(low, covered * source_pixel);
            const std::int64_t to = std::min(high, (covered + 1) * source_pixel);
            weights.push_back(static_cast<std::uint32_t>(to - from));
        }
    }
    begin[target] = static_cast<std::int32_t>(weights.size());
}

AreaScale::AreaScale(std::int32_t source_width, std::int32_t source_height,
                     std::int32_t target_width, std::int32_t target_height)
    : across_(source_width, target_width), down_(source_height, target_height) {
    for (std::int32_t pixel = 0; pixel < target_width; ++pixel)
        taps_ = std::max(taps_, across_.begin[pixel + 1] - across_.begin[pixel]);
    tap_weights_.assign(static_cast<std::size_t>(target_width) * static_cast<std::size_t>(taps_),
                        0);
    for (std::int32_t pixel = 0; pixel < target_width; ++pixel) {
        std::copy(across_.weights.begin() + across_.begin[pixel],
                  across_.weights.begin() + across_.begin[pixel + 1],
                  tap_weights_.begin() + static_cast<std::ptrdiff_t>(pixel) * taps_);
    }
    short_column_sums_ = 255 * std::uint64_t{down_.target_unit} <= UINT16_MAX;
    const std::uint64_t divisor = std::uint64_t{across_.target_unit} * down_.target_unit;
    narrow_ = 255 * divisor + divisor / 2 < (std::uint64_t{1} << 32);
}

bool AreaScale::scales(std::int32_t source_width, std::int32_t source_height,
                       std::int32_t target_width, std::int32_t target_height) const {
    return across_.source_length == source_width && down_.source_length == source_height &&
           across_.target_length == target_width && down_.target_length == target_height;
}

Area AreaScale::target_area_of(const Area& source_area) const {
    // A target pixel covers a source pixel when each begins before the other ends.
    const auto along = [](const Axis& axis, std::int32_t low, std::int32_t high) {
        const std::int64_t common = std::gcd(axis.source_length, axis.target_length);
        const std::int64_t source_pixel = axis.target_length / common;
        const std::int64_t target_pixel = axis.source_length / common;
        low = std::max(low, 0);
        high = std::min(high, axis.source_length - 1);
        return std::pair{static_cast<std::int32_t>(low * source_pixel / target_pixel),
                         static_cast<std::int32_t>(((high + 1) * source_pixel - 1) / target_pixel)};
    };
    if (source_area.empty() || across_.target_length == 0 || down_.target_length == 0)
        return {0, 0, -1, -1};
    const auto [left, right] = along(across_, source_area.left, source_area.right);
    const auto [top, bottom] = along(down_, source_area.top, source_area.bottom);
    if (left > right || top > bottom)
        return {0, 0, -1, -1};
    return {left, top, right, bottom};
}

void AreaScale::scale(const std::uint32_t* source, std::ptrdiff_t source_stride,
                      std::uint32_t* target, std::ptrdiff_t target_stride,
                      const Area& target_area) const {
    if (target_area.empty())
        return;
    assert(target_area.left >= 0 && target_area.top >= 0 &&
           target_area.right < across_.target_length && target_area.bottom < down_.target_length &&
           "the area lies inside the target");
    // The whole of a large surface goes through memory faster on several cores; a thread costs
    // about as much as a few thousand pixels.
    const std::int64_t pixels = std::int64_t{target_area.right - target_area.left + 1} *
                                (target_area.bottom - target_area.top + 1);
    const int rows = target_area.bottom - target_area.top + 1;
    const auto bands = static_cast<int>(
        std::clamp<std::int64_t>(std::min({pixels / band_pixels_at_least, std::int64_t{most_bands},
                                           std::int64_t{core_count()}}),
                                 1, rows));
    run_parts(bands, static_cast<std::size_t>(bands), [&](std::size_t part, int) {
        const int number = static_cast<int>(part);
        Area band = target_area;
        band.top = target_area.top + number * rows / bands;
        band.bottom = target_area.top + (number + 1) * rows / bands - 1;
        scale_band(source, source_stride, target, target_stride, band);
    });
}

void AreaScale::scale_band(const std::uint32_t* source, std::ptrdiff_t source_stride,
                           std::uint32_t* target, std::ptrdiff_t target_stride,
                           const Area& target_area) const {
    if (!narrow_)
        scale_rows<std::uint32_t, std::uint64_t, 0>(source, source_stride, target, target_stride,
                                                    target_area);
    else if (short_column_sums_)
        scale_rows_by_taps<std::uint16_t>(source, source_stride, target, target_stride,
                                          target_area);
    else
        scale_rows_by_taps<std::uint32_t>(source, source_stride, target, target_stride,
                                          target_area);
}

// A number of taps known to the compiler lets it unroll the sums across. A screen has one or two
// of them for a smaller surface and two to four for one up to three times its size; only a screen
// far smaller than the surface needs more.
template <typename ColumnSum>
void AreaScale::scale_rows_by_taps(const std::uint32_t* source, std::ptrdiff_t source_stride,
                                   std::uint32_t* target, std::ptrdiff_t target_stride,
                                   const Area& target_area) const {
    switch (taps_) {
    case 1:
        return scale_rows<ColumnSum, std::uint32_t, 1>(source, source_stride, target, target_stride,
                                                       target_area);
    case 2:
        return scale_rows<ColumnSum, std::uint32_t, 2>(source, source_stride, target, target_stride,
                                                       target_area);
    case 3:
        return scale_rows<ColumnSum, std::uint32_t, 3>(source, source_stride, target, target_stride,
                                                       target_area);
    case 4:
        return scale_rows<ColumnSum, std::uint32_t, 4>(source, source_stride, target, target_stride,
                                                       target_area);
    default:
        return scale_rows<ColumnSum, std::uint32_t, 0>(source, source_stride, target, target_stride,
                                                       target_area);
    }
}

template <typename ColumnSum, typename Sum, int Taps>
void AreaScale::scale_rows(const std::uint32_t* source, std::ptrdiff_t source_stride,
                           std::uint32_t* target, std::ptrdiff_t target_stride,
                           const Area& target_area) const {
    const int taps = Taps != 0 ? Taps : taps_;
    const Mean mean(std::uint64_t{across_.target_unit} * down_.target_unit);
    const std::int32_t first_column = across_.first[target_area.left];
    const std::int32_t last_column = across_.last(target_area.right);
    const auto channels = static_cast<std::size_t>(last_column - first_column + 1) * 4;
    // Every target pixel reads all its taps, so the last ones reach past the last column.
    std::vector<ColumnSum> sum_row(channels + static_cast<std::size_t>(taps) * 4, 0);
    ColumnSum* const sums = sum_row.data();

    for (std::int32_t row = target_area.top; row <= target_area.bottom; ++row) {
        // 1. Down: each channel of each column, summed over the source rows under the target row,
        // each row weighed by its share. A pixel's bytes are its blue, green, red and alpha.
        std::fill(sums, sums + channels, ColumnSum{0});
        const std::int32_t row_weights_end = down_.begin[row + 1];
        std::int32_t source_row = down_.first[row];
        for (std::int32_t k = down_.begin[row]; k < row_weights_end; ++k, ++source_row) {
            const auto weight = static_cast<ColumnSum>(down_.weights[k]);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(
                source + source_row * source_stride + first_column);
            for (std::size_t channel = 0; channel < channels; ++channel)
                sums[channel] += static_cast<ColumnSum>(weight * bytes[channel]);
        }

        // 2. Across: each target pixel from the columns it covers, each weighed by its share.
        std::uint32_t* const out = target + row * target_stride;
        for (std::int32_t column = target_area.left; column <= target_area.right; ++column) {
            const ColumnSum* at = sums + 4 * (across_.first[column] - first_column);
            const std::uint32_t* weight = tap_weights_.data() + std::ptrdiff_t{column} * taps;
            Sum blue = 0;
            Sum green = 0;
            Sum red = 0;
            for (int tap = 0; tap < taps; ++tap, at += 4) {
                blue += Sum{weight[tap]} * at[0];
                green += Sum{weight[tap]} * at[1];
                red += Sum{weight[tap]} * at[2];
            }
            if constexpr (sizeof(Sum) == 4)
                out[column] = 0xff000000u | mean.of_narrow(red) << 16 | mean.of_narrow(green) << 8 |
                              mean.of_narrow(blue);
            else
                out[column] = 0xff000000u | mean.of_wide(red) << 16 | mean.of_wide(green) << 8 |
                              mean.of_wide(blue);
        }
    }
}

} // namespace platform

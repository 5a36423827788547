// The mean colour that a pixel of a scaled picture should have, worked out on our own for the
// tests: every source pixel under the target pixel counts with the product of the parts of it
// that the target pixel covers across and down, each channel rounded to the nearest value,
// halves up.
#pragma once

#include <algorithm>
#include <cstdint>

namespace harness {

// How much of source pixel `covered` lies under target pixel `pixel` along one axis, in units of
// 1 / (source * target) of the whole length: target pixel p spans [p * source, (p + 1) * source)
// and source pixel c spans [c * target, (c + 1) * target).
inline std::int64_t covered_part(std::int64_t pixel, std::int64_t covered, std::int64_t source,
                                 std::int64_t target) {
    const std::int64_t low = std::max(pixel * source, covered * target);
    const std::int64_t high = std::min((pixel + 1) * source, (covered + 1) * target);
    return std::max<std::int64_t>(0, high - low);
}

// The target pixel (x, y) of a source_width x source_height picture scaled to target_width x
// target_height, as 0xffRRGGBB; source_at(x, y) gives a source pixel as 0xffRRGGBB.
template <typename SourceAt>
std::uint32_t area_mean_pixel(const SourceAt& source_at, std::int32_t source_width,
                              std::int32_t source_height, std::int32_t target_width,
                              std::int32_t target_height, std::int32_t x, std::int32_t y) {
    const std::int64_t divisor = std::int64_t{source_width} * source_height;
    std::int64_t sums[3] = {0, 0, 0};
    const auto first_x = static_cast<std::int32_t>(std::int64_t{x} * source_width / target_width);
    const auto first_y = static_cast<std::int32_t>(std::int64_t{y} * source_height / target_height);
    for (std::int32_t sy = first_y; sy < source_height; ++sy) {
        const std::int64_t down = covered_part(y, sy, source_height, target_height);
        if (down == 0)
            break;
        for (std::int32_t sx = first_x; sx < source_width; ++sx) {
            const std::int64_t across = covered_part(x, sx, source_width, target_width);
            if (across == 0)
                break;
            const std::uint32_t value = source_at(sx, sy);
            for (int c = 0; c < 3; ++c)
                sums[c] += down * across * (value >> (16 - 8 * c) & 0xff);
        }
    }
    std::uint32_t result = 0xff000000u;
    for (int c = 0; c < 3; ++c) {
        const auto mean = static_cast<std::uint32_t>((2 * sums[c] + divisor) / (2 * divisor));
        result |= mean << (16 - 8 * c);
    }
    return result;
}

} // namespace harness

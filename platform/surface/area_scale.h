// Scaling a block of pixels to another size by area: every target pixel is the mean of the source
// pixels under it, each weighed by the part of it that the target pixel covers. A line one pixel
// wide thus leaves its trace in every target pixel that it crosses, however much smaller the
// target is, where picking the nearest source pixel would drop whole rows and columns of a
// lattice. It knows no lock and no Qt; whoever calls it has both blocks to itself.
#pragma once

#include "platform/surface/line_raster.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The scale from one size to another. Building it works out, for each row and each column of the
// target, which source pixels it covers and how much of each; scaling then only adds up.
class AreaScale {
public:
    AreaScale() = default;
    AreaScale(std::int32_t source_width, std::int32_t source_height, std::int32_t target_width,
              std::int32_t target_height);

    bool scales(std::int32_t source_width, std::int32_t source_height, std::int32_t target_width,
                std::int32_t target_height) const;

    // The target pixels whose means take in any pixel of the source area, both inclusive; empty
    // for an empty area.
    Area target_area_of(const Area& source_area) const;

    // Writes each target pixel of the area (inclusive, inside the target) as the mean of the
    // source pixels it covers, every channel rounded to the nearest value, halves up. Source and
    // target are 0xffRRGGBB pixels, their rows stride pixels apart. A large area is shared out
    // in bands of rows among a few threads, which end before this returns.
    void scale(const std::uint32_t* source, std::ptrdiff_t source_stride, std::uint32_t* target,
               std::ptrdiff_t target_stride, const Area& target_area) const;

private:
    // One axis. Measured in units in which a source pixel is target_length / g long and a target
    // pixel source_length / g, g being the two lengths' greatest common divisor, every overlap of
    // a source pixel with a target pixel is a whole number of units: its weight.
    struct Axis {
        std::int32_t source_length = 0;
        std::int32_t target_length = 0;
        std::uint32_t target_unit = 0;      // a target pixel's length: the sum of its weights
        std::vector<std::int32_t> first;    // each target pixel's first source pixel
        std::vector<std::int32_t> begin;    // where its weights begin; one more for the end
        std::vector<std::uint32_t> weights; // the weights of its source pixels, in order

        Axis() = default;
        Axis(std::int32_t source, std::int32_t target);
        std::int32_t last(std::int32_t target_pixel) const {
            return first[target_pixel] + (begin[target_pixel + 1] - begin[target_pixel]) - 1;
        }
    };

    // The rows of the area, with column sums of the given type, pixel sums of the given type and
    // the given number of source pixels under each target pixel across (0: any number).
    template <typename ColumnSum, typename Sum, int Taps>
    void scale_rows(const std::uint32_t* source, std::ptrdiff_t source_stride,
                    std::uint32_t* target, std::ptrdiff_t target_stride,
                    const Area& target_area) const;
    template <typename ColumnSum>
    void scale_rows_by_taps(const std::uint32_t* source, std::ptrdiff_t source_stride,
                            std::uint32_t* target, std::ptrdiff_t target_stride,
                            const Area& target_area) const;
    void scale_band(const std::uint32_t* source, std::ptrdiff_t source_stride,
                    std::uint32_t* target, std::ptrdiff_t target_stride,
                    const Area& target_area) const;

    Axis across_;
    Axis down_;
    // The weights across again, every target pixel given the same number of them (taps_), the
    // ones past its own set to 0: the sums across then run without a branch.
    int taps_ = 0;
    std::vector<std::uint32_t> tap_weights_;
    // Whether the sums down the rows fit 16 bits; then twice as many of them fit a vector.
    bool short_column_sums_ = true;
    // Whether a pixel's sum of weighed channels, half the divisor added, stays below 2^32.
    bool narrow_ = true;
};

} // namespace platform

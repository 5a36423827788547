// The scale by area on plain blocks of pixels: means worked out by hand for a few small blocks,
// then every pixel of many sizes against a reference that adds up the covered part of every source
// pixel in both directions at once, and the area of target pixels that a change of the source
// reaches.
#include "platform/surface/area_scale.h"
#include "tests/harness/area_mean.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace harness;

using platform::Area;
using platform::AreaScale;

std::uint32_t pixel(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return 0xff000000u | red << 16 | green << 8 | blue;
}

std::uint32_t channel(std::uint32_t value, int shift) {
    return value >> shift & 0xff;
}

struct Block {
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint32_t> pixels;

    Block(std::int32_t w, std::int32_t h, std::uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    std::uint32_t& at(std::int32_t x, std::int32_t y) {
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

Block scaled(const Block& source, std::int32_t width, std::int32_t height) {
    Block target(width, height, 0x12345678u);
    AreaScale scale(source.width, source.height, width, height);
    scale.scale(source.pixels.data(), source.width, target.pixels.data(), width,
                Area{0, 0, width - 1, height - 1});
    return target;
}

void expect_reference_scale(const Block& source, std::int32_t width, std::int32_t height) {
    SCOPED_TRACE(testing::Message()
                 << source.width << " x " << source.height << " to " << width << " x " << height);
    const Block target = scaled(source, width, height);
    int mismatches = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t expected =
                area_mean_pixel([&](std::int32_t sx, std::int32_t sy) { return source.at(sx, sy); },
                                source.width, source.height, width, height, x, y);
            if (target.at(x, y) != expected && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << target.at(x, y)
                              << " instead of " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

Block noise(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    Block block(width, height);
    std::mt19937 random(seed);
    for (std::uint32_t& value : block.pixels)
        value = 0xff000000u | (random() & 0xffffffu);
    return block;
}

TEST(AreaScale, MeansWorkedOutByHand) {
    // Three pixels into two: each target pixel covers one and a half source pixels.
    Block row(3, 1);
    row.at(0, 0) = pixel(30, 0, 255);
    row.at(1, 0) = pixel(60, 255, 0);
    row.at(2, 0) = pixel(90, 0, 0);
    const Block two = scaled(row, 2, 1);
    EXPECT_EQ(two.at(0, 0), pixel(40, 85, 170)); // (2 * first + second) / 3
    EXPECT_EQ(two.at(1, 0), pixel(80, 85, 0));   // (second + 2 * third) / 3

    // Two by two into one: the plain mean, a half rounded up.
    Block square(2, 2);
    square.at(0, 0) = pixel(0, 1, 10);
    square.at(1, 0) = pixel(0, 0, 10);
    square.at(0, 1) = pixel(0, 0, 10);
    square.at(1, 1) = pixel(2, 1, 11);
    EXPECT_EQ(scaled(square, 1, 1).at(0, 0), pixel(1, 1, 10)); // 0.5, 0.5, 10.25

    // Two into three, the other way: the middle pixel covers half of each.
    Block pair(1, 2);
    pair.at(0, 0) = pixel(0, 0, 0);
    pair.at(0, 1) = pixel(255, 100, 7);
    const Block three = scaled(pair, 1, 3);
    EXPECT_EQ(three.at(0, 0), pixel(0, 0, 0));
    EXPECT_EQ(three.at(0, 1), pixel(128, 50, 4));
    EXPECT_EQ(three.at(0, 2), pixel(255, 100, 7));

    // Of the same size: the same pixels.
    const Block same = noise(37, 23, 1);
    EXPECT_EQ(scaled(same, 37, 23).pixels, same.pixels);
}

// A lattice of 1-pixel lines, every other column and row, as a dragon of edge 2 leaves: smaller by
// any factor, every target pixel holds some of the lines and the same share of them where the
// cover repeats.
TEST(AreaScale, EveryLineOfALatticeLeavesItsTrace) {
    Block lattice(3200, 2400, pixel(127, 127, 127));
    for (std::int32_t y = 0; y < lattice.height; ++y) {
        for (std::int32_t x = 0; x < lattice.width; ++x) {
            if (x % 2 == 0 || y % 2 == 0)
                lattice.at(x, y) = pixel(255, 255, 255);
        }
    }
    const Block shown = scaled(lattice, 1920, 1080);
    for (std::int32_t y = 0; y < shown.height; ++y) {
        for (std::int32_t x = 0; x < shown.width; ++x)
            ASSERT_GT(channel(shown.at(x, y), 16), 127u) << x << ", " << y;
    }
    // Five source columns make three target columns and twenty rows nine; with the lattice's own
    // period of two, what a target pixel covers repeats every six columns and nine rows.
    for (std::int32_t y = 0; y + 9 < shown.height; y += 7) {
        for (std::int32_t x = 0; x + 6 < shown.width; x += 5) {
            ASSERT_EQ(shown.at(x, y), shown.at(x + 6, y)) << x << ", " << y;
            ASSERT_EQ(shown.at(x, y), shown.at(x, y + 9)) << x << ", " << y;
        }
    }
}

TEST(AreaScale, EveryPixelIsTheMeanOfWhatItCovers) {
    struct SizeCase {
        std::int32_t source_width, source_height, target_width, target_height;
    };
    const SizeCase cases[] = {
        {1601, 1203, 800, 800}, // a little over two and one and a half
        {641, 481, 800, 800},   // larger both ways
        {3200, 2400, 800, 800}, // exactly four and three
        {1152, 864, 800, 800},  //
        {2260, 1750, 640, 360}, //
        {97, 89, 89, 97},       // smaller across, larger down, sizes without a common divisor
        {5, 7, 1, 1},           // everything into one pixel
        {1, 1, 13, 11},         // one pixel over everything
        {640, 480, 1920, 1080}, //
    };
    std::uint32_t seed = 7;
    for (const SizeCase& size : cases)
        expect_reference_scale(noise(size.source_width, size.source_height, ++seed),
                               size.target_width, size.target_height);
}

// So large a source with sizes that share no divisor with the target's that the weighed sums of a
// pixel no longer fit in 32 bits.
TEST(AreaScale, HugeSourceWithoutCommonDivisors) {
    expect_reference_scale(noise(4111, 4099, 99), 3, 2);
}

// Scaling part of the target writes that part and nothing else; what a change of the source
// reaches is exactly the target pixels that cover it.
TEST(AreaScale, PartsAndTheTargetAreaOfAChange) {
    const Block source = noise(1601, 1203, 5);
    const Block whole = scaled(source, 800, 800);
    AreaScale scale(source.width, source.height, 800, 800);
    // A small part, and one large enough to be shared out among threads in bands of rows.
    for (const Area& area : {Area{100, 200, 250, 260}, Area{1, 3, 798, 790}}) {
        SCOPED_TRACE(testing::Message() << "part " << area.left << ", " << area.top << " to "
                                        << area.right << ", " << area.bottom);
        Block part(800, 800, 0x12345678u);
        scale.scale(source.pixels.data(), source.width, part.pixels.data(), part.width, area);
        for (std::int32_t y = 0; y < part.height; ++y) {
            for (std::int32_t x = 0; x < part.width; ++x) {
                const bool inside =
                    x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
                ASSERT_EQ(part.at(x, y), inside ? whole.at(x, y) : 0x12345678u) << x << ", " << y;
            }
        }
    }

    // A target row (or column) covers a changed row (or column) when some source pixel of the
    // change lies partly under it; the reached area is each axis's span of those.
    const auto covering = [](std::int32_t low, std::int32_t high, std::int32_t source,
                             std::int32_t target) {
        std::pair<std::int32_t, std::int32_t> span{target, -1};
        for (std::int32_t pixel = 0; pixel < target; ++pixel) {
            for (std::int32_t covered = std::max(low, 0); covered <= std::min(high, source - 1);
                 ++covered) {
                if (covered_part(pixel, covered, source, target) != 0) {
                    span.first = std::min(span.first, pixel);
                    span.second = std::max(span.second, pixel);
                    break;
                }
            }
        }
        return span;
    };
    const Area changes[] = {
        {0, 0, 0, 0},         {1, 1, 1, 1},       {2, 1, 2, 1},   {1600, 1202, 1600, 1202},
        {799, 601, 801, 602}, {0, 0, 1600, 1202}, {-5, -5, 3, 2}, {1590, 1190, 1700, 1300}};
    for (const Area& changed : changes) {
        SCOPED_TRACE(testing::Message() << changed.left << ", " << changed.top << " to "
                                        << changed.right << ", " << changed.bottom);
        const Area reached = scale.target_area_of(changed);
        const auto across = covering(changed.left, changed.right, source.width, 800);
        const auto down = covering(changed.top, changed.bottom, source.height, 800);
        EXPECT_EQ(reached.left, across.first);
        EXPECT_EQ(reached.right, across.second);
        EXPECT_EQ(reached.top, down.first);
        EXPECT_EQ(reached.bottom, down.second);
    }
    EXPECT_TRUE(scale.target_area_of(Area{5, 5, 4, 4}).empty());
}

} // namespace

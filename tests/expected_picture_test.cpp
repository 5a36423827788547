// Tests of the tests' own picture model, which every test of a picture checks the program against:
// the closed turn rule against folding, the gradient, the pixels of a few small dragons, the prefix
// match, BMP reading and writing, and PNG reading.
#include "tests/harness/expected_picture.h"
#include "tests/harness/picture_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace harness;

namespace {

// The two pointers to int cannot convert to bytes, so the braces pick the vector's range
// constructor and each int is narrowed to a byte code. Tests can then write plain numbers.
std::vector<std::uint8_t> codes_of(std::initializer_list<int> codes) {
    return {codes.begin(), codes.end()};
}

// The strip folded literally: each fold appends the sequence so far, reversed, with every code
// turned by the fold's sign. Only here, to check the closed rule against the construction.
std::vector<std::uint8_t> folded(int first_code, int fold_count, bool alternating_turns) {
    // One element before folding, doubled by each fold, so fold_count folds give 2^fold_count
    // codes. From 1 in one-way mode: {1}, then {1, 2}, then 2 and 1 each turned left, giving {1,
    // 2, 3, 2}.
    std::vector<std::uint8_t> codes{static_cast<std::uint8_t>(first_code)};
    int sign = +1;
    for (int fold = 1; fold <= fold_count; ++fold) {
        // The sign flips before it is used, so fold 1 turns right and fold 2 left: {1}, {1, 4},
        // {1, 4, 1, 2}.
        if (alternating_turns)
            sign = -sign;
        // The size is read once, before anything is appended, so the walk back covers the old half
        // only. Taking 1 off and adding 4 before the remainder keeps the sum from going negative:
        // code 1 turned right is (0 - 1 + 4) % 4 + 1 = 4, and code 4 turned left is (3 + 1 + 4) %
        // 4 + 1 = 1.
        for (auto i = codes.size(); i-- > 0;)
            codes.push_back(static_cast<std::uint8_t>((codes[i] - 1 + sign + 4) % 4 + 1));
    }
    return codes;
}

// The process id keeps test processes running at the same time off each other's files. Only the
// path is built here; the caller creates the file and removes it.
std::string temporary_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("dragon_picture_test_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

// Used beside checks of single pixels: those show that the expected pixels are painted, the count
// that no others are.
int count_pixels(const Picture& picture, rgb_colour colour) {
    int count = 0;
    for (const rgb_colour pixel : picture.pixels)
        count += pixel == colour;
    return count;
}

// Grey is the background around the single-coloured dragons here, white the one around the
// multicoloured. White is also the pen of colour choice 1, which the clipping test counts.
constexpr rgb_colour grey = make_colour(127, 127, 127);
constexpr rgb_colour white = make_colour(255, 255, 255);

} // namespace

TEST(TurnRule, GivesTheWorkedSequences) {
    struct Case {
        int folds;
        bool alternating;
        std::vector<std::uint8_t> codes;
    };
    // Within a mode each row begins with the whole row before it, since a fold only appends. By
    // the closed rule, the turn after edge 6 = 2 * 3 is opposite to the sign of fold 2, as 3 mod 4
    // is 3: a right turn, from 4 to 3 in the third row.
    const Case cases[] = {
        {1, false, codes_of({1, 2})},
        {2, false, codes_of({1, 2, 3, 2})},
        {3, false, codes_of({1, 2, 3, 2, 3, 4, 3, 2})},
        {4, false, codes_of({1, 2, 3, 2, 3, 4, 3, 2, 3, 4, 1, 4, 3, 4, 3, 2})},
        {1, true, codes_of({1, 4})},
        {2, true, codes_of({1, 4, 1, 2})},
        {3, true, codes_of({1, 4, 1, 2, 1, 4, 3, 4})},
        {4, true, codes_of({1, 4, 1, 2, 1, 4, 3, 4, 1, 4, 1, 2, 3, 2, 1, 2})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(direction_codes(1, c.folds, c.alternating), c.codes)
            << c.folds << " folds, alternating " << c.alternating;
}

TEST(TurnRule, WrapsAroundAndFollowsTheFirstCode) {
    // Codes run in a ring: a left turn from 4 gives 1, and a right turn from 1 gives 4. The cases
    // cross that seam in both directions and start from each of the four codes.
    EXPECT_EQ(direction_codes(4, 1, false), codes_of({4, 1}));
    EXPECT_EQ(direction_codes(3, 2, false), codes_of({3, 4, 1, 4}));
    EXPECT_EQ(direction_codes(2, 2, true), codes_of({2, 1, 2, 3}));
    EXPECT_EQ(direction_codes(1, 1, true), codes_of({1, 4}));
}

// The longest strip has 65536 codes, so turns after edges divisible by up to 2^15 are compared
// too. ASSERT stops at the first mismatch instead of reporting up to 24 long sequences.
TEST(TurnRule, AgreesWithFoldingTheStrip) {
    for (const bool alternating : {false, true})
        for (int first = 1; first <= 4; ++first)
            for (const int folds : {5, 9, 16})
                ASSERT_EQ(direction_codes(first, folds, alternating),
                          folded(first, folds, alternating))
                    << "first " << first << ", " << folds << " folds, alternating " << alternating;
}

TEST(TurnRule, NamesTheFirstCodeThatBreaksIt) {
    const std::vector<std::uint8_t> codes = direction_codes(2, 6, true);
    // The answer is a position counted from 1, which leaves 0 free to mean that nothing breaks the
    // rule.
    EXPECT_EQ(first_break_of_the_turn_rule(codes, 2, true), 0);
    EXPECT_EQ(first_break_of_the_turn_rule(codes, 3, true), 1) << "another first code";
    // The first code fits either mode, but the first fold turns right when alternating and left
    // when not, so the second element is already wrong.
    EXPECT_EQ(first_break_of_the_turn_rule(codes, 2, false), 2) << "the other turn mode";
    // Indices from 0 into the 64 codes of six folds: one right after the start, one in the middle,
    // and the last.
    for (const std::size_t broken : {std::size_t{1}, std::size_t{37}, codes.size() - 1}) {
        std::vector<std::uint8_t> changed = codes;
        // A quarter turn changes any code, and the codes before it stay intact, so the changed
        // element is itself the first break: index 37 is reported as 38.
        changed[broken] = static_cast<std::uint8_t>(turned(changed[broken], +1));
        EXPECT_EQ(first_break_of_the_turn_rule(changed, 2, true),
                  static_cast<std::int64_t>(broken) + 1);
    }
    EXPECT_EQ(first_break_of_the_turn_rule({}, 1, false), 0);
}

TEST(Gradient, RunsThroughRedGreenAndBlueWithBlackBetween) {
    // The colours repeat after 768 edges, and the table holds the places where a ramp starts or
    // ends. Green starts at 2, since edge 256 is black, and reaches 255 at edge 510. Blue has an
    // extra step of 1 at edge 768 after the black of 767, before red begins again at 769; 1536 and
    // 1537 show the same seam a cycle later.
    const struct {
        std::int64_t edge;
        rgb_colour colour;
    } cases[] = {
        {1, make_colour(1, 0, 0)},    {255, make_colour(255, 0, 0)}, {256, make_colour(0, 0, 0)},
        {257, make_colour(0, 2, 0)},  {510, make_colour(0, 255, 0)}, {511, make_colour(0, 0, 0)},
        {512, make_colour(0, 0, 1)},  {513, make_colour(0, 0, 2)},   {766, make_colour(0, 0, 255)},
        {767, make_colour(0, 0, 0)},  {768, make_colour(0, 0, 1)},   {769, make_colour(1, 0, 0)},
        {1536, make_colour(0, 0, 1)}, {1537, make_colour(1, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gradient_colour(c.edge), c.colour) << "edge " << c.edge;
}

TEST(ExpectedPicture, SmallestOneWayDragonIsThreePixels) {
    const Dragon dragon{.video_choice = 1, .fold_count = 1, .edge_length = 1, .colour_choice = 3};
    const Picture picture = expected_picture(dragon);
    const rgb_colour pink = make_colour(230, 140, 140);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    // One fold makes two edges of one pixel each, up and then left, so the path touches three
    // pixels: the start, the corner and the end.
    EXPECT_EQ(picture.at(350, 350), pink);
    EXPECT_EQ(picture.at(350, 349), pink);
    EXPECT_EQ(picture.at(349, 349), pink);
    EXPECT_EQ(count_pixels(picture, pink), 3);
    // Pen and background together account for the whole surface, so no pixel has a third colour.
    EXPECT_EQ(count_pixels(picture, grey), 640 * 480 - 3);
}

TEST(ExpectedPicture, AlternatingOrderTwoWithLongEdges) {
    // Codes 3 2 3 4 from (60, 60): right, down, right, up by 10 pixels.
    const Dragon dragon{.video_choice = 1,
                        .fold_count = 2,
                        .edge_length = 10,
                        .alternating_turns = true,
                        .colour_choice = 4};
    const Picture picture = expected_picture(dragon);
    const rgb_colour blue = make_colour(0, 0, 120);
    // Both ends belong to an edge, so a length of 10 covers 11 pixels and the loop includes 10.
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(picture.at(60 + i, 60), blue);
        EXPECT_EQ(picture.at(70, 60 + i), blue);
        EXPECT_EQ(picture.at(70 + i, 70), blue);
        EXPECT_EQ(picture.at(80, 60 + i), blue);
    }
    // Four edges of 11 pixels, less the corners (70, 60), (70, 70) and (80, 70), which two edges
    // share: 41.
    EXPECT_EQ(count_pixels(picture, blue), 4 * 11 - 3);
}

TEST(ExpectedPicture, LaterEdgeOwnsTheSharedCornerInMulticolour) {
    const Dragon dragon{.video_choice = 1,
                        .fold_count = 2,
                        .edge_length = 10,
                        .alternating_turns = true,
                        .multicolour = true};
    const Picture picture = expected_picture(dragon);
    // The start has one edge only. Each corner after it ends one edge and starts the next, whose
    // colour must win, so (70, 60) shows edge 2 and not edge 1.
    EXPECT_EQ(picture.at(60, 60), gradient_colour(1));
    EXPECT_EQ(picture.at(70, 60), gradient_colour(2));
    EXPECT_EQ(picture.at(70, 70), gradient_colour(3));
    EXPECT_EQ(picture.at(80, 70), gradient_colour(4));
    // No edge follows the last one, so its far end keeps its own colour.
    EXPECT_EQ(picture.at(80, 60), gradient_colour(4));
    EXPECT_EQ(picture.at(0, 0), white);
}

TEST(ExpectedPicture, ClipsWhatLiesOutsideTheSurface) {
    // Preset 5 starts alternating dragons at (10, 10) heading left: the first edge of 25 pixels
    // leaves the surface after 11 of its 26 pixels.
    const Dragon dragon{.video_choice = 5,
                        .fold_count = 1,
                        .edge_length = 25,
                        .alternating_turns = true,
                        .colour_choice = 1};
    // Only the first edge is drawn, so the second cannot add to the count.
    const Picture picture = expected_picture(dragon, 1);
    // The edge runs from x = 10 down to -15, and x = 10 to 0 are the 11 pixels on the surface.
    // Counting over the whole picture also shows that the clipped 15 were not painted somewhere
    // else.
    EXPECT_EQ(count_pixels(picture, white), 11);
    for (int x = 0; x <= 10; ++x)
        EXPECT_EQ(picture.at(x, 10), white);
}

TEST(Bounds, DefaultDragonsOfTheFirstFourPresetsLieOnTheSurface) {
    for (int choice = 1; choice <= 4; ++choice) {
        for (const bool alternating : {false, true}) {
            // The fold count is taken from the preset itself, so a changed default is tested
            // without touching this loop.
            const Preset& row = preset(choice);
            const Dragon dragon{.video_choice = choice,
                                .fold_count = row.default_fold_count,
                                .alternating_turns = alternating};
            const Bounds b = curve_bounds(dragon);
            EXPECT_GE(b.top_left.x, 0) << choice << " " << alternating;
            EXPECT_GE(b.top_left.y, 0) << choice << " " << alternating;
            // The bounds include their corner pixels, so on a surface 640 wide the largest x that
            // passes is 639.
            EXPECT_LT(b.bottom_right.x, row.width) << choice << " " << alternating;
            EXPECT_LT(b.bottom_right.y, row.height) << choice << " " << alternating;
        }
    }
}

TEST(Bounds, DefaultOneWayDragonOfTheLargestPresetReachesAboveTheTop) {
    const Dragon dragon{.video_choice = 5, .fold_count = 22};
    // y grows downwards: the curve rises 332 rows above the surface, so this drawing depends on
    // clipping. That is why the test above stops at preset 4.
    EXPECT_EQ(curve_bounds(dragon).top_left.y, -332);
}

TEST(PrefixMatch, FindsWhereAStoppedDrawingEnded) {
    const Dragon dragon{.video_choice = 1, .fold_count = 10, .edge_length = 3, .colour_choice = 2};
    // The whole dragon has 2^10 = 1024 edges; 1023 is the longest prefix that is still unfinished.
    for (const std::int64_t stopped_after : {1, 2, 77, 1023}) {
        const PrefixMatch match = match_prefix(dragon, expected_picture(dragon, stopped_after));
        ASSERT_TRUE(match.matches) << stopped_after;
        // The match is a range of edge counts that leave the same picture. A dragon curve never
        // runs along an edge twice, and edges of 3 pixels have two between their corners, so each
        // further edge here shows and the range closes to a single count.
        EXPECT_EQ(match.first_match, stopped_after);
        EXPECT_EQ(match.last_match, stopped_after);
    }
    const PrefixMatch whole = match_prefix(dragon, expected_picture(dragon));
    EXPECT_TRUE(whole.matches);
    EXPECT_EQ(whole.last_match, 1024);
}

TEST(PrefixMatch, AMultiColouredPrefixMatchesOnlyItself) {
    const Dragon dragon{.video_choice = 2,
                        .fold_count = 12,
                        .edge_length = 2,
                        .alternating_turns = true,
                        .multicolour = true};
    // The match stops inside the 4096 edges. Edge 3001 would repaint the corner it shares with
    // edge 3000 in its own colour, so the next prefix already differs.
    const PrefixMatch match = match_prefix(dragon, expected_picture(dragon, 3000));
    ASSERT_TRUE(match.matches);
    EXPECT_EQ(match.first_match, 3000);
    EXPECT_EQ(match.last_match, 3000);
}

TEST(PrefixMatch, SpansEdgesThatFallOffTheSurface) {
    // From (10, 10) heading left, most of this dragon lies outside the surface, so several
    // prefixes in a row leave the same picture.
    const Dragon dragon{.video_choice = 5,
                        .fold_count = 8,
                        .edge_length = 25,
                        .alternating_turns = true,
                        .colour_choice = 3};
    // Edge 1 ends at (-15, 10), edge 2 goes up to (-15, -15) and edge 3 left to (-40, -15). Edges
    // 2 and 3 leave no pixel, so prefixes 1, 2 and 3 look alike.
    const PrefixMatch match = match_prefix(dragon, expected_picture(dragon, 3));
    ASSERT_TRUE(match.matches);
    EXPECT_LE(match.first_match, 3);
    EXPECT_GE(match.last_match, 3);
    // The range must hold more than one count; its exact ends are left open.
    EXPECT_LT(match.first_match, match.last_match);
}

TEST(PrefixMatch, RejectsAPictureWithOneWrongPixel) {
    const Dragon dragon{.video_choice = 1, .fold_count = 10, .edge_length = 3};
    Picture picture = expected_picture(dragon, 500);
    picture.at(5, 5) = make_colour(0, 100, 0);
    const PrefixMatch match = match_prefix(dragon, picture);
    EXPECT_FALSE(match.matches);
    // Even without a match the nearest prefix is named. Any other count would differ by the wrong
    // pixel and by the pixels of the edges between.
    EXPECT_EQ(match.closest, 500);
    EXPECT_EQ(match.closest_difference, 1);
}

TEST(Compare, CountsAndLocatesDifferences) {
    Picture expected(4, 3, grey);
    Picture actual = expected;
    EXPECT_EQ(compare(expected, actual).differing_pixels, 0);
    actual.at(2, 1) = white;
    actual.at(3, 2) = white;
    const Difference difference = compare(expected, actual);
    EXPECT_EQ(difference.differing_pixels, 2);
    // The first difference goes by rows from the top, so (2, 1) comes before (3, 2).
    EXPECT_EQ(difference.first_x, 2);
    EXPECT_EQ(difference.first_y, 1);
    EXPECT_EQ(difference.bounds.bottom_right.x, 3);
    EXPECT_EQ(difference.bounds.bottom_right.y, 2);
    // Both pictures have 12 pixels of the same grey, so only a comparison of width and height can
    // tell them apart.
    EXPECT_FALSE(compare(expected, Picture(3, 4, grey)).size_mismatch.empty());
}

TEST(Bmp, WritesAndReadsBackRowsWithPadding) {
    // A width of 3 pixels needs 3 bytes of padding per row.
    Picture picture(3, 2, 0);
    // Six different colours, so a pixel that moves to another place on the way through the file
    // shows.
    const rgb_colour colours[] = {make_colour(1, 2, 3),       make_colour(255, 0, 0),
                                  make_colour(0, 255, 0),     make_colour(0, 0, 255),
                                  make_colour(127, 127, 127), make_colour(230, 140, 140)};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = colours[i];
    const std::string path = temporary_path("padding.bmp");
    ASSERT_TRUE(write_bmp(path, picture));
    // A header of 54 bytes, then two rows of 3 * 3 = 9 bytes rounded up to 12. The size checks the
    // writer without relying on the reader.
    EXPECT_EQ(std::filesystem::file_size(path), 54u + 2 * 12);
    std::string error;
    const auto read = read_bmp(path, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->width, 3);
    EXPECT_EQ(read->height, 2);
    EXPECT_EQ(read->pixels, picture.pixels);
    std::filesystem::remove(path);
}

TEST(Bmp, ReadsTopDownRowsAndRefusesWhatItCannotCheck) {
    Picture picture(2, 2, 0);
    // Two different colours on one diagonal: swapping the rows or the columns changes the picture.
    picture.at(0, 0) = make_colour(10, 20, 30);
    picture.at(1, 1) = make_colour(40, 50, 60);
    const std::string path = temporary_path("layout.bmp");
    ASSERT_TRUE(write_bmp(path, picture));
    std::vector<char> bytes(std::filesystem::file_size(path));
    std::ifstream(path, std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The temporary stream is closed at the end of the statement, so the content is on file before
    // the next read. Truncation keeps a shorter variant from ending in the tail of a longer one.
    const auto rewrite = [&](const std::vector<char>& content) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
    };
    std::string error;

    // Height -2 with the two rows swapped is the same picture stored top-down.
    std::vector<char> top_down = bytes;
    // The height is a little-endian signed number in bytes 22 to 25, so FE FF FF FF is -2.
    top_down[22] = static_cast<char>(0xFE);
    top_down[23] = top_down[24] = top_down[25] = static_cast<char>(0xFF);
    // A row takes 2 * 3 = 6 bytes padded to 8, so the rows lie at 54 to 61 and 62 to 69. Both
    // copies read from the untouched bytes, or the second would copy what the first had just
    // written.
    std::copy(bytes.begin() + 54, bytes.begin() + 62, top_down.begin() + 62);
    std::copy(bytes.begin() + 62, bytes.begin() + 70, top_down.begin() + 54);
    rewrite(top_down);
    const auto read = read_bmp(path, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->pixels, picture.pixels);

    // Each refused variant starts from the intact file and carries one fault, so the message must
    // name that fault. Byte 30 is the low byte of the compression field.
    std::vector<char> compressed = bytes;
    compressed[30] = 1;
    rewrite(compressed);
    EXPECT_FALSE(read_bmp(path, error));
    EXPECT_NE(error.find("compression 1"), std::string::npos) << error;

    // Byte 28 holds the bits per pixel, 24 in the file as written.
    std::vector<char> deeper = bytes;
    deeper[28] = 32;
    rewrite(deeper);
    EXPECT_FALSE(read_bmp(path, error));
    EXPECT_NE(error.find("32 bits"), std::string::npos) << error;

    // The header still promises two rows, but the last one lacks 4 of its 8 bytes.
    rewrite(std::vector<char>(bytes.begin(), bytes.end() - 4));
    EXPECT_FALSE(read_bmp(path, error));
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;

    std::filesystem::remove(path);
    EXPECT_FALSE(read_bmp(path, error));
}

namespace {

// PNG stores its numbers with the highest byte first: 13 becomes 0, 0, 0, 13. The shift is signed
// so that the loop can end below zero.
void put_big_u32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void put_chunk(std::vector<unsigned char>& out, const char* type,
               const std::vector<unsigned char>& data) {
    // The length counts the data alone, while the checksum covers the type and the data. A chunk
    // is thus 12 bytes longer than its data, which the offsets in the refusal test rely on.
    put_big_u32(out, static_cast<std::uint32_t>(data.size()));
    // Takes exactly four characters of the type, without the terminating zero.
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put_big_u32(out, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), typed.data(),
                                                      static_cast<uInt>(typed.size()))));
}

// A PNG of the picture, 8-bit RGB (with a constant alpha for RGBA), row y filtered with filter
// type y mod 5, so that every filter is undone by the reader. The filters are applied here by
// their definitions, byte by byte from the raw bytes left, above and above left.
std::vector<unsigned char> png_of(const Picture& picture, bool with_alpha) {
    // Also the distance to the left neighbour in the filters, which compare a byte with the same
    // channel of the pixel before.
    const std::size_t pixel_bytes = with_alpha ? 4 : 3;
    const std::size_t row_length = pixel_bytes * static_cast<std::size_t>(picture.width);
    // Kept as int so that sums and differences do not wrap: the average of 255 and 255 needs 510
    // on the way.
    std::vector<std::vector<int>> raw(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const rgb_colour colour = picture.at(x, y);
            raw[y].insert(raw[y].end(),
                          {static_cast<int>(colour >> 16), static_cast<int>((colour >> 8) & 0xFF),
                           static_cast<int>(colour & 0xFF)});
            if (with_alpha)
                raw[y].push_back(200);
        }
    std::vector<unsigned char> filtered;
    for (int y = 0; y < picture.height; ++y) {
        const int type = y % 5;
        filtered.push_back(static_cast<unsigned char>(type));
        for (std::size_t i = 0; i < row_length; ++i) {
            // Neighbours outside the picture count as 0, as the PNG filters require for the first
            // pixel and the first row.
            const int left = i >= pixel_bytes ? raw[y][i - pixel_bytes] : 0;
            const int up = y > 0 ? raw[y - 1][i] : 0;
            const int up_left = y > 0 && i >= pixel_bytes ? raw[y - 1][i - pixel_bytes] : 0;
            const int estimate = left + up - up_left;
            // The neighbour nearest to the estimate wins, ties going to left, then up. With left
            // 50, up 60 and up left 40 the estimate is 70, the distances are 20, 10 and 30, and up
            // is taken.
            const int paeth = std::abs(estimate - left) <= std::abs(estimate - up) &&
                                      std::abs(estimate - left) <= std::abs(estimate - up_left)
                                  ? left
                              : std::abs(estimate - up) <= std::abs(estimate - up_left) ? up
                                                                                        : up_left;
            // The order is that of PNG's filter numbers, so the type byte of the row is the index.
            const int predicted[] = {0, left, up, (left + up) / 2, paeth};
            // The difference is stored modulo 256: 10 less a prediction of 20 becomes 246, and the
            // reader's 246 + 20 = 266 wraps back to 10.
            filtered.push_back(static_cast<unsigned char>(raw[y][i] - predicted[type]));
        }
    }
    // compressBound gives the worst case, so the output fits; compress then sets packed_size to
    // the real length, to which the buffer is cut.
    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(filtered.size())));
    uLongf packed_size = static_cast<uLongf>(packed.size());
    compress(packed.data(), &packed_size, filtered.data(), static_cast<uLong>(filtered.size()));
    packed.resize(packed_size);

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    put_big_u32(header, static_cast<std::uint32_t>(picture.width));
    put_big_u32(header, static_cast<std::uint32_t>(picture.height));
    // Bit depth 8, then colour type 6 for RGBA or 2 for RGB, then compression, filter method and
    // interlacing, all 0.
    header.insert(header.end(), {8, static_cast<unsigned char>(with_alpha ? 6 : 2), 0, 0, 0});
    put_chunk(out, "IHDR", header);
    // An optional chunk that a reader has to step over to reach the rows.
    put_chunk(out, "tEXt", {'a', 0, 'b'});
    // The rows in two IDAT chunks, which the reader joins.
    const std::size_t half = packed.size() / 2;
    put_chunk(out, "IDAT", {packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(half)});
    put_chunk(out, "IDAT", {packed.begin() + static_cast<std::ptrdiff_t>(half), packed.end()});
    put_chunk(out, "IEND", {});
    return out;
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A picture whose neighbouring bytes differ irregularly, so that every predictor matters.
Picture irregular_picture(int width, int height) {
    Picture picture(width, height, 0);
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (rgb_colour& pixel : picture.pixels) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after few steps, so the lowest eight are
        // dropped; the 24 left fill the three channels.
        pixel = (state >> 8) & 0xFFFFFF;
    }
    return picture;
}

} // namespace

TEST(Png, ReadsEveryFilterTypeInRgbAndRgba) {
    for (const bool with_alpha : {false, true}) {
        SCOPED_TRACE(with_alpha ? "RGBA" : "RGB");
        // Eleven rows bring each of the five filter types in at least twice.
        const Picture picture = irregular_picture(7, 11);
        const std::string path = temporary_path("filters.png");
        write_bytes(path, png_of(picture, with_alpha));
        std::string error;
        const auto read = read_png(path, error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(read->width, 7);
        EXPECT_EQ(read->height, 11);
        // The colours must come back unchanged although the alpha is 200: the reader may drop it
        // but not blend with it.
        EXPECT_EQ(read->pixels, picture.pixels);
        const auto by_signature = read_picture(path, error);
        ASSERT_TRUE(by_signature) << error;
        EXPECT_EQ(by_signature->pixels, picture.pixels);
        std::filesystem::remove(path);
    }
}

TEST(Png, RefusesWhatItCannotCheck) {
    const std::vector<unsigned char> bytes = png_of(irregular_picture(5, 4), false);
    const std::string path = temporary_path("refused.png");
    std::string error;
    // The message must hold the expected reason, so a file refused on other grounds fails the
    // test.
    const auto refused = [&](std::vector<unsigned char> content, const std::string& reason) {
        write_bytes(path, content);
        EXPECT_FALSE(read_png(path, error)) << reason;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    };

    // Without its closing chunk the file was not written whole.
    refused({bytes.begin(), bytes.end() - 12}, "cut short");
    // Takes 18 bytes more, which cuts into the second IDAT chunk.
    refused({bytes.begin(), bytes.end() - 30}, "cut short");
    std::vector<unsigned char> damaged = bytes;
    // 8 bytes of signature, 25 of IHDR and 15 of tEXt lead to the IDAT chunk; 10 more pass its
    // length and type and two bytes of data.
    damaged[8 + 25 + 15 + 10] ^= 0x01; // past IHDR and tEXt, inside the first IDAT's data
    refused(damaged, "checksum");
    std::vector<unsigned char> paletted = png_of(irregular_picture(5, 4), false);
    // 8 bytes of signature, 8 of length and type, then width, height and bit depth in 9. With the
    // old checksum the file would be refused as damaged before its colour type counted.
    paletted[8 + 8 + 9] = 3; // colour type in IHDR; mend the checksum
    // The checksum covers the 4 bytes of the type and the 13 of the data from offset 12, and is
    // stored right behind them at 29.
    const auto mended = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), &paletted[12], 17));
    for (int i = 0; i < 4; ++i)
        paletted[29 + i] = static_cast<unsigned char>(mended >> (24 - 8 * i));
    refused(paletted, "colour type 3");
    refused({'B', 'M', 0, 0}, "not a PNG");

    std::filesystem::remove(path);
    EXPECT_FALSE(read_png(path, error));
}

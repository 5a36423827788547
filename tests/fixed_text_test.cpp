// Fixed-length texts: padding, cutting, right-aligned numbers and self-concatenation.
#include "platform/fixed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <int Length>
std::u16string as_string(const FixedText<Length>& text) {
    return std::u16string(text.view());
}

TEST(FixedText, AssignmentPadsWithBlanksAndCutsAtTheLength) {
    EXPECT_EQ(as_string(FixedText<6>(u"abc")), u"abc   ");
    EXPECT_EQ(as_string(FixedText<3>(u"abcdef")), u"abc");
    EXPECT_EQ(as_string(FixedText<4>()), u"    ");
    FixedText<5> text(u"12345");
    // The second assignment replaces the whole field: the cells that held 2345 become blanks, so
    // nothing of a longer earlier text shows behind a shorter one.
    text = u"x";
    EXPECT_EQ(as_string(text), u"x    ");
}

TEST(FixedText, KeepsOneCodeUnitPerCyrillicCharacter) {
    const FixedText<28> title(u"Дракон Ксорта - 640 на 480");
    // The title has 26 code units, 14 of them Cyrillic letters. Stored as UTF-8, those letters
    // would take two units each and the text would no longer fit in 28.
    EXPECT_EQ(without_trailing_blanks(title).size(), 26u);
    EXPECT_EQ(as_string(title).substr(26), u"  ");
}

struct NumberCase {
    std::int64_t number;
    std::u16string two, ten;
};

TEST(FixedText, RightAlignsNumbersAndFillsAFieldTheyDoNotFitWithAsterisks) {
    // A minus sign takes a cell: -5 just fits in two, while -10 needs three and gives asterisks.
    // The last number has eleven digits, one too many even for ten cells, and needs more than 32
    // bits.
    const NumberCase cases[] = {
        {1, u" 1", u"         1"},           {23, u"23", u"        23"},
        {0, u" 0", u"         0"},           {8388608, u"**", u"   8388608"},
        {-5, u"-5", u"        -5"},          {-10, u"**", u"       -10"},
        {12345678901, u"**", u"**********"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(as_string(right_aligned<2>(c.number)), c.two) << c.number;
        EXPECT_EQ(as_string(right_aligned<10>(c.number)), c.ten) << c.number;
    }
}

TEST(FixedText, ConcatenationMayReadItsOwnDestination) {
    FixedText<8> text(u"ab");
    text.assign({text, u"cd"}); // "ab      " + "cd", cut to 8
    EXPECT_EQ(as_string(text), u"ab      ");
    // The destination is read one cell behind where it is written. Putting x in the first cell
    // before reading text would lose the a. The nine units, x and the eight of text, are cut to
    // eight, which drops one trailing blank.
    text.assign({u"x", text});
    EXPECT_EQ(as_string(text), u"xab     ");
    FixedText<12> line;
    // The parts are 2, 4 and 1 units long. The number keeps its two leading blanks, and five more
    // blanks fill the field to 12.
    line.assign({u"n:", right_aligned<4>(42), u"!"});
    EXPECT_EQ(as_string(line), u"n:  42!     ");
}

TEST(FixedText, TrailingBlanksAreDroppedLeadingOnesKept) {
    EXPECT_EQ(without_trailing_blanks(u"  a b  "), u"  a b");
    EXPECT_EQ(without_trailing_blanks(u"   "), u"");
    EXPECT_EQ(without_trailing_blanks(u"\tx"), u"\tx");
}

TEST(FixedText, LeadingBlanksAreDroppedTrailingOnesKept) {
    EXPECT_EQ(without_leading_blanks(u"  a b  "), u"a b  ");
    EXPECT_EQ(without_leading_blanks(u"   "), u"");
    EXPECT_EQ(without_leading_blanks(u"x\t"), u"x\t");
    EXPECT_EQ(without_leading_blanks(right_aligned<10>(640)), u"640");
}

} // namespace

// Scroll bars in dialogs: their defaults, the position kept in the range and the steps, the
// position set before the callback of each scroll action, and a dragged thumb that reports every
// move and its release.
#include "platform/dialog_services.h"
#include "tests/harness/dialog_test.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <cstddef>

namespace {

using namespace harness;

using DialogScrollBars = DialogTest;

TEST_F(DialogScrollBars, ScrollBarDefaultsClampsAndSteps) {
    // Starts from -100, which no expectation here uses, so a call that reports success without
    // writing the value is caught.
    auto read = [&](std::int32_t property) {
        std::int32_t value = -100;
        EXPECT_TRUE(dialog_get_int(dialog, 50, value, property));
        return value;
    };
    struct Default {
        std::int32_t property;
        std::int32_t expected;
    };
    // The starting position 0 lies below 1, the lowest position that can be set later. Loading
    // leaves it there; only setting a position brings it into the range.
    for (Default start : {Default{PROP_POSITION, 0}, Default{PROP_RANGE_MAX, 100},
                          Default{PROP_ARROW_STEP, 1}, Default{PROP_PAGE_STEP, 10}})
        EXPECT_EQ(read(start.property), start.expected) << start.property;

    ASSERT_TRUE(dialog_set_int(dialog, 50, 23, PROP_RANGE_MAX));
    ASSERT_TRUE(dialog_set_int(dialog, 50, 3, PROP_ARROW_STEP));
    ASSERT_TRUE(dialog_set_int(dialog, 50, 7, PROP_PAGE_STEP));
    EXPECT_EQ(read(PROP_RANGE_MAX), 23);
    EXPECT_EQ(read(PROP_ARROW_STEP), 3);
    EXPECT_EQ(read(PROP_PAGE_STEP), 7);
    struct Clamp {
        std::int32_t set, stored;
    };
    // With the maximum at 23 the range is 1 to 23: 0 and -5 become 1, 24 becomes 23, and both ends
    // are kept as they are. A value out of range is corrected and still reported as success.
    for (Clamp clamp : {Clamp{10, 10}, Clamp{0, 1}, Clamp{-5, 1}, Clamp{23, 23}, Clamp{24, 23}}) {
        EXPECT_TRUE(dialog_set_int(dialog, 50, clamp.set, PROP_POSITION));
        EXPECT_EQ(read(PROP_POSITION), clamp.stored) << clamp.set;
    }

    // The remaining calls must fail: a property that a bar does not have, controls that are not
    // bars, and an id that does not exist.
    std::int32_t value = 0;
    EXPECT_FALSE(dialog_set_int(dialog, 50, 1, PROP_TITLE)) << "not a scroll bar property";
    EXPECT_FALSE(dialog_set_int(dialog, 21, 5, PROP_POSITION)) << "not a scroll bar";
    EXPECT_FALSE(dialog_get_int(dialog, 10, value, PROP_POSITION)) << "not a scroll bar";
    EXPECT_FALSE(dialog_get_int(dialog, 77, value, PROP_POSITION)) << "no such control";
}

// Each step starts from where the last one ended, so the order of the table matters. From 10 the
// arrows give 12 and 10, the trough gives 15, 20 and then 23 instead of 25; on the way back 3 less
// 5 stops at 1.
TEST_F(DialogScrollBars, ScrollActionsSetThePositionBeforeTheCallback) {
    dialog_set_int(dialog, 50, 23, PROP_RANGE_MAX);
    dialog_set_int(dialog, 50, 2, PROP_ARROW_STEP);
    dialog_set_int(dialog, 50, 5, PROP_PAGE_STEP);
    dialog_set_int(dialog, 50, 10, PROP_POSITION);
    dialog_set_callback(dialog, 50, record_call);
    run([&](QWidget* window) {
        QScrollBar* bar = control<QScrollBar>(window, 50);
        ASSERT_NE(bar, nullptr);
        struct Step {
            QStyle::SubControl part;
            std::int32_t expected;
        };
        // Arrows by 2, the trough by 5, stopping at 1 and at 23.
        const Step steps[] = {
            {QStyle::SC_ScrollBarAddLine, 12}, {QStyle::SC_ScrollBarSubLine, 10},
            {QStyle::SC_ScrollBarAddPage, 15}, {QStyle::SC_ScrollBarAddPage, 20},
            {QStyle::SC_ScrollBarAddPage, 23}, {QStyle::SC_ScrollBarAddLine, 23},
            {QStyle::SC_ScrollBarSubPage, 18}, {QStyle::SC_ScrollBarSubPage, 13},
            {QStyle::SC_ScrollBarSubPage, 8},  {QStyle::SC_ScrollBarSubPage, 3},
            {QStyle::SC_ScrollBarSubPage, 1},  {QStyle::SC_ScrollBarSubLine, 1},
        };
        for (const Step& step : steps) {
            const std::size_t before = calls.size();
            // Measured anew for each step, because the thumb moves and the trough on either side
            // of it changes size with every click.
            const QRect part = scroll_bar_part(bar, step.part);
            ASSERT_FALSE(part.isEmpty()) << step.part << " at " << bar->value();
            click_in_window(window, bar, part.center());
            // This holds at the ends too: an arrow click at 23 or at 1 leaves the position as it
            // was and still calls back once.
            ASSERT_EQ(calls.size(), before + 1) << "one callback per click, none at its end";
            EXPECT_EQ(calls.back().kind, callback_scrolled);
            // The position in the call was noted while the callback ran, so it shows that the new
            // value was set before the program was told.
            EXPECT_EQ(calls.back().position, step.expected) << "in place during the callback";
            EXPECT_EQ(bar->value(), step.expected);
        }
    });
}

// Starts at 1, the left end, and drags to the right end of the groove, so the positions can only
// rise and the last must be 23.
TEST_F(DialogScrollBars, DraggingTheThumbReportsEveryMoveAndTheRelease) {
    dialog_set_int(dialog, 50, 23, PROP_RANGE_MAX);
    dialog_set_int(dialog, 50, 1, PROP_POSITION);
    dialog_set_callback(dialog, 50, record_call);
    run([&](QWidget* window) {
        QScrollBar* bar = control<QScrollBar>(window, 50);
        ASSERT_NE(bar, nullptr);
        const QRect thumb = scroll_bar_part(bar, QStyle::SC_ScrollBarSlider);
        const QRect groove = scroll_bar_part(bar, QStyle::SC_ScrollBarGroove);
        QPoint point = thumb.center();
        QTest::mousePress(bar, Qt::LeftButton, {}, point);
        // Makes sure that the press took hold of the thumb; a press on the trough would page the
        // bar and make the moves below meaningless.
        ASSERT_TRUE(bar->isSliderDown());
        EXPECT_TRUE(calls.empty()) << "pressing the thumb moves nothing";
        while (point.x() < groove.right()) {
            point.rx() += 2;
            const std::size_t before = calls.size();
            QTest::mouseMove(bar, point);
            // Two pixels may be too few to reach the next position, so a move without a callback
            // is no failure. When one comes, it must carry the position the thumb has at that
            // moment.
            if (calls.size() > before) {
                EXPECT_EQ(calls.back().position, bar->sliderPosition());
                EXPECT_EQ(calls.back().kind, callback_scrolled);
            }
        }
        // From 1 to 23 there are 22 steps. Asking for 15 calls leaves room for moves that pass
        // over a position, yet fails if only the end of the drag is reported.
        EXPECT_GE(calls.size(), 15u) << "continuously while dragging";
        // Counted just before the release, which must add exactly one call even if the last move
        // already reported 23.
        const std::size_t before_release = calls.size();
        QTest::mouseRelease(bar, Qt::LeftButton, {}, point);
        ASSERT_EQ(calls.size(), before_release + 1) << "and once on release";
        EXPECT_EQ(calls.back().position, 23);
    });
    // Begins at 1 because each call is compared with the one before it. Equal neighbours are
    // allowed, since the release may repeat the last position.
    for (std::size_t index = 1; index < calls.size(); ++index)
        EXPECT_GE(calls[index].position, calls[index - 1].position);
    EXPECT_EQ(record_of(dialog, 50)->position, 23);
}

} // namespace

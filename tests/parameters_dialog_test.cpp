// The build parameters dialog on the real dialog layer: labels and bars, choices, the outcome.
#include "app/program_state.h"
#include "dialogs/dialog_templates.h"
#include "dialogs/embedded_pictures.h"
#include "dialogs/parameters_dialog.h"
#include "platform/dialog_services.h"
#include "tests/harness/dialog_test.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

using namespace harness;

// The order matters: checked_colour_button indexes this array with a colour number less one, so
// the first four entries must stay white 1, green 2, pink 3 and blue 4. The multicolour button
// comes last because it has a flag of its own instead of a colour number; the loops over the array
// still need it, to see that exactly one button is checked.
constexpr int colour_button_ids[] = {white_button, green_button, pink_button, blue_button,
                                     multicolour_button};

// The bottom line as the dialog shows it: the caption, then the edge count right-aligned in ten.
QString edge_count_text(std::int64_t edges) {
    // Ten is a minimum width, since rightJustified does not cut longer text by default. 1048576
    // has seven digits and gets three blanks before it, 32 gets eight. The largest count these
    // tests reach is 2^23 = 8388608, also seven digits.
    return qt_text(u"Количество ребер дракона:") + QString::number(edges).rightJustified(10, u' ');
}

// The value labels are two characters wide: 1 is shown as " 1" and 20 as "20", so a test that
// compares against "1" without the blank fails.
QString value_text(int value) {
    return QString::number(value).rightJustified(2, u' ');
}

// The state as start-up leaves it with the 2 Mb preset, at the start of every test.
class ParametersDialog : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Each number exists twice: the shown one follows the scroll bar, the other changes when
        // the build button confirms it. Both are set here because they are globals that outlive a
        // test, and the tests tell the two apart by seeing which of them has moved from 20 and 1.
        fold_count = fold_count_shown = 20;
        edge_length = edge_length_shown = 1;
        // Colour 2 with the multicolour flag at 0 is the green button, and alternating_turns 0 is
        // the one-way button. Every expected value in the tables below starts from this state.
        colour_choice = 2;
        multicolour = 0;
        alternating_turns = 0;
    }

    // Runs the dialog, with the script acting on it once it is shown. A script that leaves the
    // dialog open (a failed check, or on purpose) has it cancelled, so that no test is left
    // waiting.
    std::int32_t run(const Script& script) {
        // The script has to be registered before the dialog opens, because run_parameters_dialog
        // does not return until the dialog is closed. The value it hands back is 1 after the build
        // button and 0 after cancel.
        act_on_next_modal(script, click_on(cancel_button));
        return run_parameters_dialog();
    }
};

TEST_F(ParametersDialog, FirstOpeningShowsTheStartUpState) {
    // The script only looks and clicks nothing, so the dialog is ended by the cancel click that
    // run supplies. That is why the result below is expected to be 0 and both confirmed numbers
    // are expected unchanged.
    const std::int32_t result = run([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString());
        EXPECT_EQ(shown_text(dialog, fold_count_caption), qt_text(u"Число сгибов"));
        EXPECT_EQ(shown_text(dialog, edge_length_caption), qt_text(u"Длина ребра"));
        EXPECT_EQ(shown_text(dialog, fold_count_label), "20");
        EXPECT_EQ(shown_text(dialog, edge_length_label), " 1");
        EXPECT_EQ(shown_text(dialog, edge_count_label),
                  qt_text(u"Количество ребер дракона:   1048576"));

        // The limits differ by bar: folds run from 1 to 23 and the edge length from 1 to 25, while
        // the arrow step of 1 and the page step of 5 are common to both. The clamping cases
        // further down rely on these numbers.
        struct BarSetting {
            int id, value, maximum;
        };
        for (const BarSetting& expected :
             {BarSetting{fold_count_bar, 20, 23}, BarSetting{edge_length_bar, 1, 25}}) {
            QScrollBar* bar = control<QScrollBar>(dialog, expected.id);
            // A failed ASSERT inside a script returns from the lambda alone. The dialog is then
            // cancelled by run, and the checks after run are still carried out. The assertion also
            // guards the dereferences that follow.
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->orientation(), Qt::Horizontal);
            EXPECT_EQ(bar->value(), expected.value) << expected.id;
            EXPECT_EQ(bar->minimum(), 1) << expected.id;
            EXPECT_EQ(bar->maximum(), expected.maximum) << expected.id;
            EXPECT_EQ(bar->singleStep(), 1) << expected.id;
            EXPECT_EQ(bar->pageStep(), 5) << expected.id;
        }

        // The checked member is read for the buttons alone; the group boxes reuse the struct for
        // its id and text and pass false as a filler. Push buttons are not checkable, so false is
        // the right expectation for build and cancel.
        struct Caption {
            int id;
            text_view text;
            bool checked;
        };
        const Caption buttons[] = {
            {one_way_button, u"в одну сторону", true},
            {alternating_button, u"чередовать", false},
            {white_button, u"белый", false},
            {green_button, u"зелёный", true},
            {pink_button, u"розовый", false},
            {blue_button, u"синий", false},
            {multicolour_button, u"разноцветный", false},
            {build_button, u"Построить", false},
            {cancel_button, u"Отмена", false},
        };
        for (const Caption& expected : buttons) {
            QAbstractButton* button = control<QAbstractButton>(dialog, expected.id);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), qt_text(expected.text)) << expected.id;
            EXPECT_EQ(button->isChecked(), expected.checked) << expected.id;
        }
        for (const Caption& expected :
             {Caption{turns_group, u"Повороты", false}, Caption{colour_group, u"Цвет", false},
              Caption{bars_frame, u"", false}}) {
            QGroupBox* group = control<QGroupBox>(dialog, expected.id);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->title(), qt_text(expected.text)) << expected.id;
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fold_count, 20);
    EXPECT_EQ(edge_length, 1);
}

// One click on a bar, from a given position: the arrows move by 1, the trough by 5, and the
// position stops at 1 and at the maximum. The value label and the bottom line follow.
struct BarClick {
    const char* name;
    int bar;
    int start;
    // The part of the bar to click, in Qt's terms: SubLine and AddLine are the arrows, SubPage and
    // AddPage the trough on either side of the thumb.
    QStyle::SubControl part;
    // The position after the click, already clamped: a page up from 21 would be 26 and is expected
    // as 23, a page down from 3 would be -2 and is expected as 1.
    int expected;
    // The value label's exact text, with its leading blank for a single digit, as in " 5".
    const char* label;
    text_view line; // the bottom line as shown; the buffer pads it with blanks to 50
};

class ParametersDialogBar : public ParametersDialog,
                            public testing::WithParamInterface<BarClick> {};

TEST_P(ParametersDialogBar, MovesClampsAndLabelsFollow) {
    // The starting position goes into the shown value of the bar under test before the dialog
    // opens, since the dialog takes its first positions from there. The other bar keeps the
    // start-up value from SetUp, which is checked again at the end.
    const BarClick& click = GetParam();
    (click.bar == fold_count_bar ? fold_count_shown : edge_length_shown) = click.start;
    const int value_label = click.bar == fold_count_bar ? fold_count_label : edge_length_label;

    const std::int32_t result = run([&](QWidget* dialog) {
        // This confirms that the dialog really opened at the starting position. Without it a
        // clamping case such as 23 to 23 could pass although the start was ignored.
        ASSERT_EQ(shown_text(dialog, value_label), value_text(click.start));
        click_scroll_bar(dialog, click.bar, click.part);
        QScrollBar* bar = control<QScrollBar>(dialog, click.bar);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), click.expected);
        EXPECT_EQ(shown_text(dialog, value_label), click.label);
        EXPECT_EQ(shown_text(dialog, edge_count_label), qt_text(click.line));
    });

    EXPECT_EQ(result, 0);
    // The shown value keeps the clicked position although the dialog was cancelled. The next check
    // covers the bar that was not touched: it must still hold 1 for the edge length or 20 for the
    // folds, so a click cannot leak into the wrong variable.
    EXPECT_EQ(click.bar == fold_count_bar ? fold_count_shown : edge_length_shown, click.expected);
    EXPECT_EQ(click.bar == fold_count_bar ? edge_length_shown : fold_count_shown,
              click.bar == fold_count_bar ? 1 : 20);
    EXPECT_EQ(fold_count, 20) << "only Построить confirms a count";
    EXPECT_EQ(edge_length, 1) << "only Построить confirms a length";
    // The buffer is longer than the text. The caption takes 25 characters and the count 10, which
    // makes 35, and the 15 blanks compared next fill it up to 50. Both parts are checked so that
    // no remains of an earlier line can hide in the tail.
    EXPECT_EQ(without_trailing_blanks(edge_count_line), click.line);
    EXPECT_EQ(edge_count_line.view().substr(click.line.size()), text_view(u"               "));
}

// Going left lowers the value and going right raises it. The arrows use the bar's single step of
// 1, the trough its page step of 5.
constexpr auto left_arrow = QStyle::SC_ScrollBarSubLine;
constexpr auto right_arrow = QStyle::SC_ScrollBarAddLine;
constexpr auto left_trough = QStyle::SC_ScrollBarSubPage;
constexpr auto right_trough = QStyle::SC_ScrollBarAddPage;

// The bottom line for every edge length case. The count is 2 to the power of the folds, here 2^20,
// and the edge length plays no part in it, so moving that bar must leave the line as it is.
constexpr text_view twenty_folds = u"Количество ребер дракона:   1048576";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Clicks, ParametersDialogBar,
    testing::Values(
        BarClick{"FoldsRightArrow", fold_count_bar, 20, right_arrow, 21, "21",
                 u"Количество ребер дракона:   2097152"},
        BarClick{"FoldsLeftArrow", fold_count_bar, 20, left_arrow, 19, "19",
                 u"Количество ребер дракона:    524288"},
        BarClick{"FoldsRightTrough", fold_count_bar, 10, right_trough, 15, "15",
                 u"Количество ребер дракона:     32768"},
        BarClick{"FoldsLeftTrough", fold_count_bar, 10, left_trough, 5, " 5",
                 u"Количество ребер дракона:        32"},
        BarClick{"FoldsPageUpStopsAt23", fold_count_bar, 21, right_trough, 23, "23",
                 u"Количество ребер дракона:   8388608"},
        BarClick{"FoldsPageDownStopsAt1", fold_count_bar, 3, left_trough, 1, " 1",
                 u"Количество ребер дракона:         2"},
        BarClick{"FoldsArrowToOne", fold_count_bar, 2, left_arrow, 1, " 1",
                 u"Количество ребер дракона:         2"},
        BarClick{"FoldsArrowPastTheEnd", fold_count_bar, 23, right_arrow, 23, "23",
                 u"Количество ребер дракона:   8388608"},
        BarClick{"EdgeRightArrow", edge_length_bar, 1, right_arrow, 2, " 2", twenty_folds},
        BarClick{"EdgeLeftArrow", edge_length_bar, 12, left_arrow, 11, "11", twenty_folds},
        BarClick{"EdgeRightTrough", edge_length_bar, 1, right_trough, 6, " 6", twenty_folds},
        BarClick{"EdgeLeftTrough", edge_length_bar, 17, left_trough, 12, "12", twenty_folds},
        BarClick{"EdgePageUpStopsAt25", edge_length_bar, 24, right_trough, 25, "25", twenty_folds},
        BarClick{"EdgePageDownStopsAt1", edge_length_bar, 3, left_trough, 1, " 1", twenty_folds},
        BarClick{"EdgeArrowPastTheEnd", edge_length_bar, 25, right_arrow, 25, "25",
                 twenty_folds}),
    [](const testing::TestParamInfo<BarClick>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ParametersDialog, DraggingTheThumbUpdatesWhileItMoves) {
    // Starting at the minimum puts the thumb at the left end, so that one drag to the right passes
    // through the whole range up to 23.
    fold_count_shown = 1;
    run([](QWidget* dialog) {
        QScrollBar* bar = control<QScrollBar>(dialog, fold_count_bar);
        ASSERT_NE(bar, nullptr);
        // The thumb has to be measured before the press, since the press must land on it to start
        // a drag; on the trough it would page instead. The groove gives the right-hand limit for
        // the loop.
        const QRect thumb = scroll_bar_part(bar, QStyle::SC_ScrollBarSlider);
        const QRect groove = scroll_bar_part(bar, QStyle::SC_ScrollBarGroove);
        ASSERT_FALSE(thumb.isEmpty());
        QPoint point = thumb.center();
        QTest::mousePress(bar, Qt::LeftButton, {}, point);
        ASSERT_TRUE(bar->isSliderDown());

        // Holds the distinct positions in the order they came up. A value is added when it differs
        // from the last one, so several mouse moves within one position count once.
        std::vector<int> seen;
        // The pointer goes beyond the groove by a full thumb width. It holds the thumb at its
        // centre, so the overshoot makes sure that the thumb is pushed against its right end and
        // the maximum is reached.
        while (point.x() < groove.right() + thumb.width()) {
            point.rx() += 3;
            QTest::mouseMove(bar, point);
            ASSERT_TRUE(bar->isSliderDown()) << "still dragging";
            // Checked after every move with the button still down: the state, the value label and
            // the bottom line must all agree with the bar in the middle of the drag, not just
            // after it.
            EXPECT_EQ(fold_count_shown, bar->value());
            EXPECT_EQ(shown_text(dialog, fold_count_label), value_text(bar->value()));
            // The shift gives the number of edges, doubling with each fold: position 1 gives 2,
            // position 10 gives 1024, position 23 gives 8388608.
            EXPECT_EQ(shown_text(dialog, edge_count_label),
                      edge_count_text(std::int64_t{1} << bar->value()));
            if (seen.empty() || seen.back() != bar->value())
                seen.push_back(bar->value());
        }
        EXPECT_GE(seen.size(), 10u) << "the label follows the thumb, not only its release";
        EXPECT_EQ(seen.back(), 23);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, point);
        EXPECT_EQ(shown_text(dialog, fold_count_label), "23");
    });
    EXPECT_EQ(fold_count_shown, 23);
    // The drag confirmed nothing. The script ends without a click on a button, run cancels the
    // dialog, and the confirmed count is still the 20 from SetUp.
    EXPECT_EQ(fold_count, 20);
}

TEST_F(ParametersDialog, CancelKeepsShownValuesAndChoicesButNotTheCounts) {
    const std::int32_t cancelled = run([](QWidget* dialog) {
        // Two page clicks take the folds from 20 to 15 to 10, and one takes the edge length from 1
        // to 6. Both differ from the start-up values, so the checks after the cancel can tell kept
        // from restored.
        click_scroll_bar(dialog, fold_count_bar, left_trough);
        click_scroll_bar(dialog, fold_count_bar, left_trough);
        click_scroll_bar(dialog, edge_length_bar, right_trough);
        click(dialog, blue_button);
        EXPECT_EQ(shown_text(dialog, fold_count_label), "10");
        click(dialog, cancel_button);
    });
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(fold_count, 20);
    EXPECT_EQ(edge_length, 1);
    EXPECT_EQ(fold_count_shown, 10);
    EXPECT_EQ(edge_length_shown, 6);
    // Blue is colour 4. The colour buttons act on the state at the moment of the click, so
    // cancelling does not take the choice back.
    EXPECT_EQ(colour_choice, 4);
    EXPECT_EQ(multicolour, 0);

    // The second opening must start from what the cancelled one left: 10 folds, 2^10 = 1024 edges,
    // length 6 and blue. Building from there without touching a bar then confirms those numbers,
    // which shows that they were held in the state and not just in the closed dialog.
    const std::int32_t built = run([](QWidget* dialog) {
        EXPECT_EQ(control<QScrollBar>(dialog, fold_count_bar)->value(), 10);
        EXPECT_EQ(shown_text(dialog, fold_count_label), "10");
        EXPECT_EQ(shown_text(dialog, edge_length_label), " 6");
        EXPECT_EQ(shown_text(dialog, edge_count_label),
                  qt_text(u"Количество ребер дракона:      1024"));
        for (int id : colour_button_ids)
            EXPECT_EQ(is_checked(dialog, id), id == blue_button) << id;
        click(dialog, build_button);
    });
    EXPECT_EQ(built, 1);
    EXPECT_EQ(fold_count, 10);
    EXPECT_EQ(edge_length, 6);
}

TEST_F(ParametersDialog, BuildUntouchedConfirmsTheShownValues) {
    fold_count_shown = 12; // as a cancelled opening leaves them
    edge_length_shown = 7;
    // No bar is moved, so the confirmed numbers cannot come from a scroll event. They have to be
    // copied from the shown values when the build button is clicked, replacing the 20 and 1 that
    // SetUp put there.
    const std::int32_t result = run([](QWidget* dialog) {
        EXPECT_EQ(shown_text(dialog, fold_count_label), "12");
        EXPECT_EQ(shown_text(dialog, edge_length_label), " 7");
        click(dialog, build_button);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(fold_count, 12);
    EXPECT_EQ(edge_length, 7);
    EXPECT_EQ(fold_count_shown, 12);
    EXPECT_EQ(edge_length_shown, 7);
    EXPECT_EQ(colour_choice, 2);
    EXPECT_EQ(multicolour, 0);
    EXPECT_EQ(alternating_turns, 0);
}

// Clicks on the turn and colour buttons change the state at once; the next opening shows it.
struct ChoiceClicks {
    const char* name;
    // Control ids, clicked in this order within one opening. The order decides the outcome:
    // multicolour then pink ends with the flag off, blue then multicolour with it on.
    std::vector<int> clicks;
    int colour_choice;
    int multicolour;
    int alternating_turns;
    // The id of the one colour button expected to be checked. It can disagree with colour_choice:
    // with the multicolour flag set, colour_choice still holds the last plain colour while the
    // multicolour button is the one checked.
    int checked_colour;
    int checked_turn;
};

class ParametersDialogChoice : public ParametersDialog,
                               public testing::WithParamInterface<ChoiceClicks> {};

TEST_P(ParametersDialogChoice, ClicksChangeTheStateAndTheNextOpeningShowsIt) {
    const ChoiceClicks& expected = GetParam();
    // Used twice: at the end of the clicking script, and alone as the script of a second opening.
    // In the second use nothing is clicked, so the checked buttons can only come from the saved
    // state.
    auto check_buttons = [&](QWidget* dialog) {
        for (int id : colour_button_ids)
            EXPECT_EQ(is_checked(dialog, id), id == expected.checked_colour) << id;
        for (int id : {one_way_button, alternating_button})
            EXPECT_EQ(is_checked(dialog, id), id == expected.checked_turn) << id;
    };
    run([&](QWidget* dialog) {
        for (int id : expected.clicks)
            click(dialog, id);
        check_buttons(dialog);
    });
    // These are read after run has cancelled the dialog, which makes them a test that the choices
    // survive a cancel as well.
    EXPECT_EQ(colour_choice, expected.colour_choice);
    EXPECT_EQ(multicolour, expected.multicolour);
    EXPECT_EQ(alternating_turns, expected.alternating_turns);
    run(check_buttons);
}

// Each row starts from green and one-way. Multicolour alone sets the flag and leaves colour 2 in
// place; a plain colour clicked afterwards clears the flag and stores its own number, as pink does
// with 3.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ParametersDialogChoice,
    testing::Values(
        ChoiceClicks{"MulticolourThenPink",
                     {multicolour_button, pink_button},
                     3,
                     0,
                     0,
                     pink_button,
                     one_way_button},
        ChoiceClicks{"MulticolourKeepsTheColour",
                     {multicolour_button},
                     2,
                     1,
                     0,
                     multicolour_button,
                     one_way_button},
        ChoiceClicks{"White", {white_button}, 1, 0, 0, white_button, one_way_button},
        ChoiceClicks{"BlueThenMulticolour",
                     {blue_button, multicolour_button},
                     4,
                     1,
                     0,
                     multicolour_button,
                     one_way_button},
        ChoiceClicks{
            "Alternating", {alternating_button}, 2, 0, 1, green_button, alternating_button},
        ChoiceClicks{"AlternatingAndBack",
                     {alternating_button, pink_button, one_way_button},
                     3,
                     0,
                     0,
                     pink_button,
                     one_way_button}),
    [](const testing::TestParamInfo<ChoiceClicks>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The keyboard alone, each key sent to the control that has the focus, as the window system sends
// it. Tab goes round "Построить", the turns, the edge bar, the fold bar, "Отмена" and the colours.

// What the dialog shows and the state holds after a key.
struct Shown {
    int folds;
    int edge;
    // 0 for one way, 1 for alternating; the checks compare with exactly these two values.
    int alternating;
    int colour; // colour_choice
    // When this is not 0 it wins over colour in deciding which button is checked, while colour
    // keeps its number.
    int multicolour;
};

struct ParameterKey {
    Qt::Key key;
    // Kept apart from the key because going backwards is tried in two forms: Tab with Shift, and
    // the separate Backtab key without a modifier.
    Qt::KeyboardModifiers modifiers;
    int focused; // the control with the focus afterwards
    Shown shown;
};

struct ParametersByKeys {
    const char* name;
    std::vector<ParameterKey> keys;
    Qt::Key way_out; // on the push button that has the focus at the end
    bool built;
};

class ParametersDialogByKeys : public ParametersDialog,
                               public testing::WithParamInterface<ParametersByKeys> {};

// Colour must be 1 to 4, as it is an index plus one. Colour 4 with the flag at 0 gives entry 3,
// the blue button; colour 4 with the flag at 1 gives the multicolour button, and the number is not
// looked at.
int checked_colour_button(const Shown& shown) {
    return shown.multicolour ? multicolour_button : colour_button_ids[shown.colour - 1];
}

// Compares the globals, the bars, the labels and the buttons with one expected state, so a key
// that updates one of them but not the others is caught. These are EXPECT checks, so a single
// wrong key reports all its differences and the walk goes on.
void expect_shown(QWidget* dialog, const Shown& shown) {
    EXPECT_EQ(fold_count_shown, shown.folds);
    EXPECT_EQ(edge_length_shown, shown.edge);
    EXPECT_EQ(alternating_turns, shown.alternating);
    EXPECT_EQ(colour_choice, shown.colour);
    EXPECT_EQ(multicolour, shown.multicolour);
    EXPECT_EQ(control<QScrollBar>(dialog, fold_count_bar)->value(), shown.folds);
    EXPECT_EQ(control<QScrollBar>(dialog, edge_length_bar)->value(), shown.edge);
    EXPECT_EQ(shown_text(dialog, fold_count_label), value_text(shown.folds));
    EXPECT_EQ(shown_text(dialog, edge_length_label), value_text(shown.edge));
    EXPECT_EQ(shown_text(dialog, edge_count_label),
              edge_count_text(std::int64_t{1} << shown.folds));
    EXPECT_EQ(is_checked(dialog, alternating_button), shown.alternating == 1);
    EXPECT_EQ(is_checked(dialog, one_way_button), shown.alternating == 0);
    for (int id : colour_button_ids)
        EXPECT_EQ(is_checked(dialog, id), id == checked_colour_button(shown)) << id;
}

TEST_P(ParametersDialogByKeys, KeysAloneReachEveryValue) {
    const ParametersByKeys& example = GetParam();
    const std::int32_t result = run([&](QWidget* dialog) {
        // Qt has a focus widget only while one of its windows is active, so the dialog must be
        // activated before focus can be checked or keys sent to the focused control.
        ASSERT_TRUE(activate(dialog));
        ASSERT_EQ(QApplication::focusWidget(), control<QWidget>(dialog, build_button))
            << "Построить has the focus at first";
        for (const ParameterKey& step : example.keys) {
            SCOPED_TRACE(testing::Message() << "key " << step.key << " to " << step.focused);
            press(dialog, step.key, step.modifiers);
            // Focus is an ASSERT because each key goes to whichever control has it. Once the focus
            // is wrong, the remaining keys would act on other controls, or even close the dialog,
            // and their results would mean nothing.
            ASSERT_EQ(QApplication::focusWidget(), control<QWidget>(dialog, step.focused));
            expect_shown(dialog, step.shown);
            ASSERT_TRUE(dialog->isVisible());
        }
        // The last key is meant to close the dialog, which may destroy it. A QPointer turns null
        // in that case, so the question whether it is still shown never goes through a dangling
        // pointer.
        const QPointer<QWidget> guarded = dialog;
        press(dialog, example.way_out);
        EXPECT_FALSE(still_shown(guarded));
    });
    // Taken after the walk, so the key list must not be empty. The shown values and choices must
    // match this last state for both endings; the confirmed counts match it after a build and
    // otherwise stay at 20 and 1.
    const Shown& last = example.keys.back().shown;
    EXPECT_EQ(result, example.built ? 1 : 0);
    EXPECT_EQ(fold_count, example.built ? last.folds : 20);
    EXPECT_EQ(edge_length, example.built ? last.edge : 1);
    EXPECT_EQ(fold_count_shown, last.folds);
    EXPECT_EQ(edge_length_shown, last.edge);
    EXPECT_EQ(alternating_turns, last.alternating);
    EXPECT_EQ(colour_choice, last.colour);
    EXPECT_EQ(multicolour, last.multicolour);
}

constexpr Qt::KeyboardModifiers plain = Qt::NoModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;

// Page Up lowers a bar and Page Down raises it: 23 goes to 18 and 13, and an edge of 2 goes to 7
// and 12. Keys pressed at a limit are listed with an unchanged state. Tab enters a button group at
// its checked button, and arrows inside it select as they move and wrap round: Down from
// multicolour gives white with colour 1, and Up from there sets the flag but keeps the 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, ParametersDialogByKeys,
    testing::Values(
        // Forwards round the dialog: both turn modes, the edge from end to end, 1, 23 and 14
        // folds, every colour, and "Построить" with Enter.
        ParametersByKeys{"EveryValueThenBuild",
                         {
                             {Qt::Key_Tab, plain, one_way_button, {20, 1, 0, 2, 0}},
                             {Qt::Key_Down, plain, alternating_button, {20, 1, 1, 2, 0}},
                             {Qt::Key_Down, plain, one_way_button, {20, 1, 0, 2, 0}},
                             {Qt::Key_Up, plain, alternating_button, {20, 1, 1, 2, 0}},
                             {Qt::Key_Tab, plain, edge_length_bar, {20, 1, 1, 2, 0}},
                             {Qt::Key_End, plain, edge_length_bar, {20, 25, 1, 2, 0}},
                             {Qt::Key_Right, plain, edge_length_bar, {20, 25, 1, 2, 0}},
                             {Qt::Key_Home, plain, edge_length_bar, {20, 1, 1, 2, 0}},
                             {Qt::Key_Left, plain, edge_length_bar, {20, 1, 1, 2, 0}},
                             {Qt::Key_PageUp, plain, edge_length_bar, {20, 1, 1, 2, 0}},
                             {Qt::Key_Right, plain, edge_length_bar, {20, 2, 1, 2, 0}},
                             {Qt::Key_PageDown, plain, edge_length_bar, {20, 7, 1, 2, 0}},
                             {Qt::Key_PageDown, plain, edge_length_bar, {20, 12, 1, 2, 0}},
                             {Qt::Key_PageUp, plain, edge_length_bar, {20, 7, 1, 2, 0}},
                             {Qt::Key_Down, plain, edge_length_bar, {20, 8, 1, 2, 0}},
                             {Qt::Key_Up, plain, edge_length_bar, {20, 7, 1, 2, 0}},
                             {Qt::Key_Tab, plain, fold_count_bar, {20, 7, 1, 2, 0}},
                             {Qt::Key_Home, plain, fold_count_bar, {1, 7, 1, 2, 0}},
                             {Qt::Key_Left, plain, fold_count_bar, {1, 7, 1, 2, 0}},
                             {Qt::Key_End, plain, fold_count_bar, {23, 7, 1, 2, 0}},
                             {Qt::Key_PageDown, plain, fold_count_bar, {23, 7, 1, 2, 0}},
                             {Qt::Key_PageUp, plain, fold_count_bar, {18, 7, 1, 2, 0}},
                             {Qt::Key_PageUp, plain, fold_count_bar, {13, 7, 1, 2, 0}},
                             {Qt::Key_Right, plain, fold_count_bar, {14, 7, 1, 2, 0}},
                             {Qt::Key_Tab, plain, cancel_button, {14, 7, 1, 2, 0}},
                             {Qt::Key_Down, plain, cancel_button, {14, 7, 1, 2, 0}},
                             {Qt::Key_Tab, plain, green_button, {14, 7, 1, 2, 0}},
                             {Qt::Key_Down, plain, pink_button, {14, 7, 1, 3, 0}},
                             {Qt::Key_Down, plain, blue_button, {14, 7, 1, 4, 0}},
                             {Qt::Key_Right, plain, multicolour_button, {14, 7, 1, 4, 1}},
                             {Qt::Key_Down, plain, white_button, {14, 7, 1, 1, 0}},
                             {Qt::Key_Up, plain, multicolour_button, {14, 7, 1, 1, 1}},
                             {Qt::Key_Left, plain, blue_button, {14, 7, 1, 4, 0}},
                             {Qt::Key_Tab, plain, build_button, {14, 7, 1, 4, 0}},
                             {Qt::Key_Up, plain, build_button, {14, 7, 1, 4, 0}},
                         },
                         Qt::Key_Return,
                         true},
        // Backwards round it, then "Отмена" with Space: the shown values stay, the counts not.
        ParametersByKeys{"BackwardsThenCancel",
                         {
                             {Qt::Key_Tab, shift, green_button, {20, 1, 0, 2, 0}},
                             {Qt::Key_Up, plain, white_button, {20, 1, 0, 1, 0}},
                             {Qt::Key_Backtab, plain, cancel_button, {20, 1, 0, 1, 0}},
                             {Qt::Key_Tab, shift, fold_count_bar, {20, 1, 0, 1, 0}},
                             {Qt::Key_Left, plain, fold_count_bar, {19, 1, 0, 1, 0}},
                             {Qt::Key_Tab, shift, edge_length_bar, {19, 1, 0, 1, 0}},
                             {Qt::Key_End, plain, edge_length_bar, {19, 25, 0, 1, 0}},
                             {Qt::Key_Tab, shift, one_way_button, {19, 25, 0, 1, 0}},
                             {Qt::Key_Left, plain, alternating_button, {19, 25, 1, 1, 0}},
                             {Qt::Key_Tab, shift, build_button, {19, 25, 1, 1, 0}},
                             {Qt::Key_Tab, shift, white_button, {19, 25, 1, 1, 0}},
                             {Qt::Key_Tab, shift, cancel_button, {19, 25, 1, 1, 0}},
                         },
                         Qt::Key_Space,
                         false}),
    [](const testing::TestParamInfo<ParametersByKeys>& info) {
        return std::string(info.param.name);
    });

TEST_F(ParametersDialog, EscapeLeavesTheDialogOpen) {
    // Recorded outside the script because the result cannot tell the cases apart: a dialog closed
    // by Escape could also end with 0. Here the 0 comes from the cancel click that run adds once
    // the script has left the dialog open.
    bool open_after_escape = false;
    const std::int32_t result = run([&](QWidget* dialog) {
        const QPointer<QWidget> guarded = dialog;
        press(dialog, Qt::Key_Escape);
        open_after_escape = still_shown(guarded);
    });
    EXPECT_TRUE(open_after_escape);
    EXPECT_EQ(result, 0);
}

// Decodes the embedded bytes on their own, independently of the dialog, to give the tests a
// reference. Data that cannot be decoded yields a null image, so both callers assert the size of
// 120 x 33 before they use a pixel.
QImage parameters_bitmap() {
    QImage bitmap;
    bitmap.loadFromData(parameters_bitmap_bytes.data(),
                        static_cast<int>(parameters_bitmap_bytes.size()), "BMP");
    return bitmap;
}

// The dialog's one picture, the label that shows a pixmap.
QLabel* picture_of(QWidget* dialog) {
    // Labels that show text have a null pixmap and are passed over. The result is null when no
    // label has a picture, and the callers must check for that.
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            return label;
    }
    return nullptr;
}

// Template 101 as it should stand: the dialog and each control in dialog units. The fixed marks
// under the bars have no id; they are told apart by their text, the two "1" marks by their place.
constexpr DialogPlace parameters_dialog_size{0, 0, 195, 167};
// Just the top left corner of this rectangle is compared, after conversion to pixels. The size
// comes from the bitmap itself, which is not stretched to fill the 81 x 22 units.
constexpr DialogPlace picture_place{12, 102, 81, 22}; // shown at its own 120 x 33 pixels

// The marks line up with the ends of the bars: the "25" mark ends at 140 + 9 = 149, exactly where
// its bar ends at 84 + 65. A bar that is moved or widened needs its marks moved with it.
const ControlPlace parameters_places[] = {
    {build_button, {13, 136, 50, 14}},
    {fold_count_caption, {13, 11, 67, 8}},
    {edge_count_label, {13, 153, 168, 10}},
    {edge_length_caption, {13, 35, 67, 8}},
    {edge_length_label, {164, 35, 18, 10}},
    {one_way_button, {17, 67, 65, 10}},
    {alternating_button, {17, 81, 65, 10}},
    {turns_group, {8, 58, 90, 37}},
    {unaddressed_control, {140, 46, 9, 8}, "25"},
    {unaddressed_control, {87, 46, 8, 8}, "1"},
    {edge_length_bar, {84, 35, 65, 10}},
    {fold_count_bar, {84, 11, 65, 10}},
    {unaddressed_control, {87, 22, 8, 8}, "1"},
    {unaddressed_control, {140, 23, 8, 8}, "23"},
    {cancel_button, {130, 136, 50, 14}},
    {fold_count_label, {164, 11, 18, 10}},
    {colour_group, {103, 58, 85, 72}},
    {bars_frame, {8, 0, 180, 57}},
    {white_button, {115, 66, 62, 10}},
    {green_button, {115, 79, 62, 10}},
    {pink_button, {115, 92, 62, 10}},
    {blue_button, {115, 105, 62, 10}},
    {multicolour_button, {115, 118, 62, 10}},
};

TEST_F(ParametersDialog, ControlsStandWhereTheLayoutPutsThem) {
    run([&](QWidget* dialog) {
        expect_layout(dialog, parameters_dialog_size, parameters_places);
        // The picture is missing from the table of places because its size is in pixels and not in
        // dialog units, so it is found and measured separately.
        QLabel* picture = picture_of(dialog);
        ASSERT_NE(picture, nullptr);
        const QRect picture_area = dialog_units_in_pixels(picture_place);
        EXPECT_EQ(place_in_dialog(dialog, picture), QRect(picture_area.topLeft(), QSize(120, 33)))
            << "the picture stands at its place in its own size";
    });
}

TEST_F(ParametersDialog, ThePictureIsShownPixelForPixel) {
    // Both images are brought to the same format, since the file is a palette image and the grab
    // is not. The comparison then depends on the colours alone.
    const QImage bitmap = parameters_bitmap().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(bitmap.size(), QSize(120, 33));
    run([&](QWidget* dialog) {
        QLabel* picture = picture_of(dialog);
        ASSERT_NE(picture, nullptr);
        const QImage shot = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The label's corner is mapped into the dialog to cut the same area out of the grab. Any
        // scaling, offset or overlapping control would show up as a difference in pixels.
        const QImage shown = shot.copy(QRect(picture->mapTo(dialog, QPoint(0, 0)), bitmap.size()));
        EXPECT_EQ(shown, bitmap);
    });
}

TEST_F(ParametersDialog, PictureIsASixteenColourDragonOnTheDialogFace) {
    const auto& bytes = parameters_bitmap_bytes;
    // A BMP begins with a file header of 14 bytes and an info header of 40. This check keeps the
    // reads below, which reach up to offset 34, inside the array.
    ASSERT_GE(bytes.size(), 54u);
    // Reads a little-endian number of up to four bytes. The value starts at zero, so a two-byte
    // field leaves the upper half clear on a little-endian machine: the bytes 0x42 and 0x4d come
    // out as 0x4d42. Copying avoids an unaligned read.
    auto field = [&](std::size_t offset, std::size_t size) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + offset, size);
        return value;
    };
    EXPECT_EQ(field(0, 2), 0x4d42u) << "BM";
    EXPECT_EQ(field(28, 2), 4u) << "bits per pixel";
    EXPECT_EQ(field(30, 4), 0u) << "uncompressed";

    const QImage bitmap = parameters_bitmap();
    ASSERT_EQ(bitmap.size(), QSize(120, 33));
    // Collects each colour once, with the alpha byte masked off, because pixel returns opaque
    // colours with 0xff on top and the expected values are written without it.
    std::set<QRgb> used;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x)
            used.insert(bitmap.pixel(x, y) & 0xffffff);
    }
    // The format allows sixteen colours, but the picture must use exactly black and two greys.
    // Comparing whole sets fails on an extra colour as well as on a missing one.
    EXPECT_EQ(used, (std::set<QRgb>{0x000000, 0x808080, 0xc0c0c0}));
    EXPECT_EQ(bitmap.pixel(0, 0) & 0xffffff, 0xc0c0c0u) << "the background is the dialog face";
}

} // namespace

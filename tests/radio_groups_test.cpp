// Radio groups: groups as the template's group starts make them, checking that is exclusive
// within a group and unchecking that checks the group's first, states for radio buttons only, and
// clicks that keep their group exclusive and reach the buttons under a group box.
#include "platform/dialog_services.h"
#include "tests/harness/dialog_test.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace harness;

using RadioGroups = DialogTest;

// Group numbers are compared with each other, apart from the 0 that the buttons before any group
// start get, so the test does not depend on how later groups are numbered.
TEST_F(RadioGroups, GroupsFollowTheGroupStarts) {
    ASSERT_TRUE(dialog_init(video_memory_template_id, dialog));
    // Before the only group start, the five size buttons share group 0.
    for (int id : size_buttons)
        EXPECT_EQ(record_of(dialog, id)->group, 0) << id;
    EXPECT_NE(record_of(dialog, resolution_text)->group, 0);

    // This fills the same dialog again from another template, so the group numbers below are
    // copied out as plain integers after the call and owe nothing to the records read above.
    ASSERT_TRUE(dialog_init(parameters_template_id, dialog));
    const std::int32_t turns = record_of(dialog, one_way_button)->group;
    const std::int32_t colours = record_of(dialog, white_button)->group;
    EXPECT_EQ(record_of(dialog, alternating_button)->group, turns);
    EXPECT_NE(turns, colours);
    for (int id : {green_button, pink_button, blue_button, multicolour_button})
        EXPECT_EQ(record_of(dialog, id)->group, colours) << id;
}

// Each case sets states in order and expects the two groups' buttons afterwards.
struct GroupCase {
    // Becomes the last part of the test's name, so GoogleTest needs it unique in the list and made
    // of letters and digits.
    const char* name;
    // Order matters: {23, 1} then {23, 0} ends with 21 checked, while the reverse would end with
    // 23 checked.
    std::vector<std::pair<int, int>> settings; // control id, state
    std::vector<int> first_group;              // 21, 22, 23
    std::vector<int> second_group;             // 31, 32
};

// TEST_P needs a fixture that also carries the parameter, so the plain alias used by the other
// tests will not do here.
class RadioGroupStates : public DialogTest, public testing::WithParamInterface<GroupCase> {};

TEST_P(RadioGroupStates, CheckingIsExclusiveWithinItsGroup) {
    const GroupCase& example = GetParam();
    for (auto [id, state] : example.settings)
        ASSERT_TRUE(dialog_set_flag(dialog, id, state, PROP_STATE));
    EXPECT_EQ(radio_states(dialog, {21, 22, 23}), example.first_group);
    EXPECT_EQ(radio_states(dialog, {31, 32}), example.second_group);
    // Starts at a value no state has, so a call that reports success without writing the state
    // fails the comparison. Button 22 is the middle of its group, hence index 1.
    std::int32_t state = -1;
    ASSERT_TRUE(dialog_get_int(dialog, 22, state, PROP_STATE));
    EXPECT_EQ(state, example.first_group[1]);
}

// In the last case, checking 22 gives {0, 1, 0} and checking 32 gives {0, 1}; unchecking 32 then
// moves the check to 31, giving {1, 0}, and leaves 22 alone. The empty list skips the loop and
// tests the initial states.
INSTANTIATE_TEST_SUITE_P(
    States, RadioGroupStates,
    testing::Values(
        GroupCase{"NothingCheckedAtFirst", {}, {0, 0, 0}, {0, 0}},
        GroupCase{"CheckOne", {{22, 1}}, {0, 1, 0}, {0, 0}},
        GroupCase{"CheckAnotherUnchecksTheFirst", {{22, 1}, {23, 1}}, {0, 0, 1}, {0, 0}},
        GroupCase{"GroupsAreIndependent", {{22, 1}, {32, 1}}, {0, 1, 0}, {0, 1}},
        GroupCase{"UncheckingChecksTheFirst", {{23, 1}, {23, 0}}, {1, 0, 0}, {0, 0}},
        GroupCase{"UncheckingAnUncheckedOneChecksTheFirst", {{22, 0}}, {1, 0, 0}, {0, 0}},
        GroupCase{"UncheckingTheFirstKeepsItChecked", {{21, 1}, {21, 0}}, {1, 0, 0}, {0, 0}},
        GroupCase{"UncheckingInTheSecondGroup", {{22, 1}, {32, 1}, {32, 0}}, {0, 1, 0}, {1, 0}}),
    [](const testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST_F(RadioGroups, StateIsOnlyForRadioButtons) {
    // Each call has one thing wrong, so a refusal can be traced to the control's type, the
    // property or the missing id.
    EXPECT_FALSE(dialog_set_flag(dialog, 10, 1, PROP_STATE)) << "a push button";
    EXPECT_FALSE(dialog_set_flag(dialog, 21, 1, PROP_POSITION)) << "not a state";
    EXPECT_FALSE(dialog_set_flag(dialog, 98, 1, PROP_STATE)) << "no such control";
}

TEST_F(RadioGroups, RadioClicksKeepTheirGroupExclusive) {
    for (int id : {21, 22, 23, 31, 32})
        ASSERT_TRUE(dialog_set_callback(dialog, id, record_call));
    // Checking the first button of both groups beforehand gives the first click in each group
    // something to uncheck.
    dialog_set_flag(dialog, 21, 1, PROP_STATE);
    dialog_set_flag(dialog, 31, 1, PROP_STATE);
    run([&](QWidget* window) {
        // The group box 40 lies over these buttons; the clicks must still reach them.
        click(window, 23);
        EXPECT_EQ(checked_states(window, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 1, 0}));
        // The widgets and the dialog's own states are held to the same list, so a click that
        // updates just one of them fails.
        EXPECT_EQ(radio_states(dialog, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 1, 0}));
        click(window, 32);
        EXPECT_EQ(checked_states(window, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 0, 1}));
        click(window, 23); // already checked
        EXPECT_EQ(checked_states(window, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 0, 1}));
        EXPECT_EQ(radio_states(dialog, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 0, 1}));
    });
    // Stops here on a wrong count, since the loop indexes three entries. Three clicks must give
    // three calls: the click on the checked button 23 counts, and the states set before the window
    // opened do not.
    ASSERT_EQ(calls.size(), 3u);
    const int clicked[] = {23, 32, 23};
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(calls[index].id, clicked[index]);
        EXPECT_EQ(calls[index].kind, callback_clicked);
        EXPECT_TRUE(calls[index].on_window_thread);
    }
}

TEST_F(RadioGroups, GroupBoxesLieBelowTheOtherControls) {
    ASSERT_TRUE(dialog_init(video_memory_template_id, dialog));
    run([&](QWidget* window) {
        QWidget* box = control<QWidget>(window, memory_group_box);
        // Inside the lambda a failed ASSERT leaves the lambda, not the test, but that is enough to
        // keep the null pointer from being used.
        ASSERT_NE(box, nullptr);
        for (int id : size_buttons) {
            QAbstractButton* button = control<QAbstractButton>(window, id);
            ASSERT_NE(button, nullptr);
            // The button's own coordinates are mapped to the window's, the ones childAt expects
            // and the box's geometry is compared in.
            const QPoint centre = button->mapTo(window, button->rect().center());
            EXPECT_TRUE(box->geometry().contains(centre)) << id << " inside the box";
            EXPECT_EQ(window->childAt(button->mapTo(window, radio_indicator(button))), button)
                << id << " is on top";
        }
        // Finding the button on top is not proof that it reacts, so a real click must also check
        // it and leave its neighbours unchecked.
        click(window, size_1_mb_button);
        EXPECT_EQ(checked_states(window, {size_512_kb_button, size_1_mb_button, size_2_mb_button}),
                  (std::vector<int>{0, 1, 0}));
    });
}

} // namespace

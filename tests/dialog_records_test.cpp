// Dialog records: a template loaded into a record, labels kept up to 256 characters, a record
// released and loaded afresh, callbacks only where there is an event, values set before the run
// shown when it opens, and the program's changes shown at once without a callback.
#include "platform/dialog_services.h"
#include "tests/harness/dialog_test.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <string>
#include <vector>

namespace {

using namespace harness;

using DialogRecords = DialogTest;

// The expected table lists the controls in template order, and the loop compares by index. A
// change in the order of the template therefore fails here even if every control is still present.
TEST_F(DialogRecords, InitCopiesTheTemplate) {
    EXPECT_FALSE(dialog_init(4711, dialog)) << "no such template";
    ASSERT_TRUE(dialog_init(video_memory_template_id, dialog));
    EXPECT_EQ(dialog.template_id, video_memory_template_id);
    // 1 is the value every freshly loaded record starts with; the release test sets 77 and expects
    // 1 again after loading.
    EXPECT_EQ(dialog.return_value, 1);
    EXPECT_EQ(dialog.window, nullptr);
    // Stops the test on any other count, because the loop below reads eight records.
    ASSERT_EQ(dialog.control_count, 8);

    struct Expected {
        int id;
        ControlKind kind;
        text_view label;
    };
    const Expected expected[] = {
        {next_button, push_button, u"OK"},
        {size_512_kb_button, auto_radio_button, u"512 Kb"},
        {size_1_mb_button, auto_radio_button, u"1 Mb"},
        {size_2_mb_button, auto_radio_button, u"2 Mb"},
        {size_4_mb_button, auto_radio_button, u"4 Mb"},
        {size_8_mb_button, auto_radio_button, u"8 Mb"},
        {memory_group_box, group_box, u"Video memory"},
        {resolution_text, text, u"resolution"},
    };
    for (int index = 0; index < 8; ++index) {
        const ControlRecord& control = dialog.controls[index];
        EXPECT_EQ(control.id, expected[index].id);
        EXPECT_EQ(control.kind, expected[index].kind) << control.id;
        // The label is read by its stored length, not up to a terminator, so a wrong length fails
        // even when the characters are right.
        EXPECT_EQ(text_view(control.label, control.label_length), expected[index].label);
        EXPECT_EQ(control.checked, 0) << control.id;
        EXPECT_EQ(control.callback, nullptr) << control.id;
    }
}

TEST_F(DialogRecords, LabelsAreKeptUpTo256Characters) {
    // Index 255 is the 256th character, the last one that fits. Marking it with y among the x
    // shows that the cut comes right after it: of 300 characters the first 256 stay and 44 are
    // dropped.
    std::u16string long_text(300, u'x');
    long_text[255] = u'y';
    // A text that is too long is cut and still reported as success.
    ASSERT_TRUE(dialog_set_text(dialog, 30, long_text));
    const ControlRecord& label = *record_of(dialog, 30);
    EXPECT_EQ(label.label_length, control_label_capacity);
    EXPECT_EQ(label.label[255], u'y');

    // Both properties reach the same label, on a push button, a radio button, a text and a group
    // box. On control 30 the new text replaces 256 characters, so its length must shrink to 6, the
    // trailing space included.
    for (std::int32_t property : {PROP_DEFAULT, PROP_TITLE}) {
        for (int id : {10, 21, 30, 40}) {
            EXPECT_TRUE(dialog_set_text(dialog, id, u"Ярлык ", property)) << id;
            EXPECT_EQ(text_view(record_of(dialog, id)->label, record_of(dialog, id)->label_length),
                      text_view(u"Ярлык "));
        }
    }
    EXPECT_FALSE(dialog_set_text(dialog, 30, u"x", PROP_STATE));
    EXPECT_FALSE(dialog_set_text(dialog, 50, u"x")) << "a scroll bar has no label";
    EXPECT_FALSE(dialog_set_text(dialog, 99, u"x")) << "no such control";
}

// Everything set first differs from what loading gives, so a value that survived the release would
// show: the return value must go from 77 to 1, the position from 40 to 0, the checked button and
// the callback to nothing.
TEST_F(DialogRecords, ReleaseFreesTheControlsAndInitStartsAfresh) {
    ASSERT_TRUE(dialog_set_flag(dialog, 22, 1, PROP_STATE));
    ASSERT_TRUE(dialog_set_int(dialog, 50, 40, PROP_POSITION));
    ASSERT_TRUE(dialog_set_callback(dialog, 11, record_call));
    ASSERT_TRUE(dialog_set_return(dialog, 77));
    ASSERT_TRUE(dialog_release(dialog));
    EXPECT_EQ(dialog.control_count, 0);
    EXPECT_FALSE(dialog_set_flag(dialog, 22, 1, PROP_STATE)) << "no controls left";
    // A record without controls is refused with -1 at once, so no script is needed to close a
    // window.
    EXPECT_EQ(dialog_run_modal(dialog), -1) << "nothing to show";

    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    EXPECT_EQ(dialog.return_value, 1);
    EXPECT_EQ(radio_states(dialog, {21, 22, 23}), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(record_of(dialog, 50)->position, 0);
    EXPECT_EQ(record_of(dialog, 11)->callback, nullptr);
}

TEST_F(DialogRecords, CallbacksOnlyWhereThereIsAnEvent) {
    // The kind of event may be left out. For a control that has one, the call is accepted with or
    // without it, but a kind that belongs to another control, such as a click on the scroll bar,
    // is refused.
    EXPECT_TRUE(dialog_set_callback(dialog, 10, record_call));
    EXPECT_TRUE(dialog_set_callback(dialog, 21, record_call, callback_clicked));
    EXPECT_TRUE(dialog_set_callback(dialog, 50, record_call, callback_scrolled));
    EXPECT_FALSE(dialog_set_callback(dialog, 50, record_call, callback_clicked));
    EXPECT_FALSE(dialog_set_callback(dialog, 30, record_call)) << "a text has no event";
    EXPECT_FALSE(dialog_set_callback(dialog, 99, record_call)) << "no such control";
}

TEST_F(DialogRecords, ValuesSetBeforeTheRunShowWhenItOpens) {
    // The trailing blanks are meant: the record keeps them, as the label test shows, but the
    // widget must display the text without them.
    dialog_set_text(dialog, 30, u"Число сгибов     ");
    dialog_set_text(dialog, 40, u"Рамка", PROP_TITLE);
    dialog_set_flag(dialog, 23, 1, PROP_STATE);
    dialog_set_int(dialog, 50, 25, PROP_RANGE_MAX);
    dialog_set_int(dialog, 50, 2, PROP_ARROW_STEP);
    dialog_set_int(dialog, 50, 5, PROP_PAGE_STEP);
    dialog_set_int(dialog, 50, 12, PROP_POSITION);
    run([&](QWidget* window) {
        EXPECT_EQ(control<QLabel>(window, 30)->text(), qt_text(u"Число сгибов"));
        EXPECT_EQ(control<QGroupBox>(window, 40)->title(), qt_text(u"Рамка"));
        // Only the flagged button may be checked; the others must not be given a choice of their
        // own when the window opens.
        EXPECT_EQ(checked_states(window, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 0, 0}));
        QScrollBar* bar = control<QScrollBar>(window, 50);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 25);
        EXPECT_EQ(bar->singleStep(), 2);
        EXPECT_EQ(bar->pageStep(), 5);
        EXPECT_EQ(bar->value(), 12);
    });
}

// The callbacks are set on the radio buttons and the bar before the run, since they are refused
// once the window is shown. Without them the empty list of calls at the end would prove nothing.
TEST_F(DialogRecords, ProgramSideChangesShowAtOnceAndFireNothing) {
    for (int id : {21, 22, 23, 50})
        ASSERT_TRUE(dialog_set_callback(dialog, id, record_call));
    run([&](QWidget* window) {
        EXPECT_FALSE(dialog_set_callback(dialog, 31, record_call)) << "only before it is shown";
        EXPECT_EQ(dialog_run_modal(dialog), -1) << "already shown";

        ASSERT_TRUE(dialog_set_int(dialog, 50, 30, PROP_POSITION));
        // The position 30 was valid under the default maximum of 100. Lowering the maximum to 20
        // pulls it down to 20, in the widget and in the record alike.
        ASSERT_TRUE(dialog_set_int(dialog, 50, 20, PROP_RANGE_MAX));
        QScrollBar* bar = control<QScrollBar>(window, 50);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 20);
        EXPECT_EQ(bar->value(), 20);
        // Starts at 0, so the check below fails if the call leaves it unwritten.
        std::int32_t position = 0;
        dialog_get_int(dialog, 50, position, PROP_POSITION);
        EXPECT_EQ(position, 20) << "the record follows a lowered maximum";

        ASSERT_TRUE(dialog_set_flag(dialog, 22, 1, PROP_STATE));
        EXPECT_EQ(checked_states(window, {21, 22, 23}), (std::vector<int>{0, 1, 0}));
        // Clearing the checked button does not leave the group empty: the states go from 0, 1, 0
        // to 1, 0, 0, as the choice falls back to the first button.
        ASSERT_TRUE(dialog_set_flag(dialog, 22, 0, PROP_STATE));
        EXPECT_EQ(checked_states(window, {21, 22, 23}), (std::vector<int>{1, 0, 0}));

        ASSERT_TRUE(dialog_set_text(dialog, 11, u"Ещё раз"));
        EXPECT_EQ(control<QPushButton>(window, 11)->text(), qt_text(u"Ещё раз"));
        // A callback that a change queued would come with the posted events.
        QCoreApplication::sendPostedEvents();
    });
    // Checked after the run, so that a callback fired while the dialog closes would count as well.
    EXPECT_TRUE(calls.empty()) << calls.size() << " callbacks";
}

} // namespace

// The dialog services on the offscreen platform: records, groups, scroll bars, keys, closing and
// the dialogs they build, driven with real mouse and key events.
#include "dialogs/dialog_templates.h"
#include "platform/dialog_services.h"
#include "platform/dialogs/dialog_record.h"
#include "platform/inspection.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using enum ControlKind;

// The size buttons of the video memory template, in its order.
constexpr int size_buttons[] = {size_512_kb_button, size_1_mb_button, size_2_mb_button,
                                size_4_mb_button, size_8_mb_button};

// A template of every control kind, with two radio groups, a group box over one of them and
// three tab stops (10, 11 and 32).
constexpr std::int32_t layout_template_id = 9001;
// After id, kind and style come x, y, width and height in dialog units, then the label. The group
// starts at 30 and 60 split the list: 10 to 23 form the first group, 30 to 50 the second. Several
// tests rely on details here: the blanks at the ends of labels, the missing tab stop among 21 to
// 23, and box 40 listed after the buttons it covers.
constexpr ControlTemplate layout_controls[] = {
    {10, push_button, style_tab_stop, 10, 100, 40, 14, u"Go  "},
    {11, push_button, style_tab_stop, 60, 100, 40, 14, u"Call"},
    {21, auto_radio_button, 0, 12, 12, 50, 10, u"One"},
    {22, auto_radio_button, 0, 12, 24, 50, 10, u"Two"},
    {23, auto_radio_button, 0, 12, 36, 50, 10, u"Three"},
    {30, text, style_group_start | style_align_left, 70, 4, 60, 8, u"  lead\ttab  "},
    {31, auto_radio_button, 0, 70, 24, 50, 10, u"Four"},
    {32, auto_radio_button, style_tab_stop, 70, 36, 50, 10, u"Five"},
    {40, group_box, style_caption_centred, 5, 2, 130, 50, u"Box"},
    {50, horizontal_scroll_bar, 0, 10, 60, 65, 10, u""},
    {60, text, style_group_start | style_align_centre | style_sunken_frame | style_word_wrap, 10,
     75, 120, 20, u"wrapped words"},
    {41, group_box, 0, 140, 2, 40, 40, u""},
};
// The numbers after the id are the width and height in dialog units, and the 8 after the font name
// is its point size. There is a title bar but no close box, which the window flags test expects.
constexpr DialogTemplate layout_template = {layout_template_id,
                                            190,
                                            120,
                                            dialog_title_bar | dialog_modal_frame | dialog_centred,
                                            u"Layout",
                                            u"DejaVu Sans",
                                            8,
                                            layout_controls};

// No title bar, a default button without a callback and another button with one.
constexpr std::int32_t default_template_id = 9002;
// Two templates share these controls. Button 12 gets no callback in the tests, so pressing it ends
// a run with result 12; 13 is given one where a test has to notice a wrong press.
constexpr ControlTemplate default_controls[] = {
    {12, push_button, style_tab_stop | style_default_button, 10, 10, 40, 14, u"Default"},
    {13, push_button, style_tab_stop, 60, 10, 40, 14, u"Other"},
};
// Without dialog_title_bar the window has neither a title hint nor a close button, and its title
// is empty.
constexpr DialogTemplate default_template = {
    default_template_id, 110, 40, dialog_modal_frame | dialog_centred, u"", u"DejaVu Sans", 8,
    default_controls};

// A title bar with a close box.
constexpr std::int32_t close_box_template_id = 9003;
// The one test template with a close box. It shows that even a dialog offering the box stays open
// when the window manager asks it to close.
constexpr DialogTemplate close_box_template = {close_box_template_id,
                                               110,
                                               40,
                                               dialog_title_bar | dialog_close_box |
                                                   dialog_modal_frame,
                                               u"Closable",
                                               u"DejaVu Sans",
                                               8,
                                               default_controls};

// Serves the program's resources with the tests' templates beside the program's own.
void serve_test_templates() {
    // Static, so the list is built on the first call and outlives it, although SetUp comes here
    // before each test.
    static const std::vector<const DialogTemplate*> templates = [] {
        std::vector<const DialogTemplate*> all(program_resources.dialog_templates.begin(),
                                               program_resources.dialog_templates.end());
        // The tests' templates are added to the program's own, not put in their place, because
        // tests also load the video memory and parameters templates by their ids.
        all.insert(all.end(), {&layout_template, &default_template, &close_box_template});
        return all;
    }();
    // Bitmaps and icons are handed on unchanged; only the list of templates differs from the
    // program's.
    static const ProgramResources resources{templates, program_resources.bitmaps,
                                            program_resources.icons};
    platform::serve_dialog_resources(resources);
}

// What the callbacks saw: the control, the kind, the position in the record at that moment.
struct Call {
    std::int32_t id;
    std::int32_t kind;
    // Has a meaning for scroll bars only. Reading a position is refused for buttons, and the tests
    // look at this field for control 50 alone.
    std::int32_t position;
    // Worked out inside the callback by comparing the current thread with the one the application
    // object lives on.
    bool on_window_thread;
};
// Grows by one entry per record_call, in the order of the callbacks. Tests take its size before an
// event and compare it afterwards to count what the event fired. It is shared by the tests, so
// SetUp empties it.
std::vector<Call> calls;
// Turns record_call from a mere recorder into a callback that ends the dialog. A script can switch
// it on between two clicks; SetUp switches it off again for the next test.
bool exit_in_callback = false;

// The call is recorded before the dialog is ended, because the release empties the record and the
// position could not be read from it afterwards.
void record_call(DialogRecord& dialog, std::int32_t control_id, std::int32_t callback_kind) {
    std::int32_t position = -1;
    dialog_get_int(dialog, control_id, position, PROP_POSITION);
    calls.push_back({control_id, callback_kind, position,
                     QThread::currentThread() == QCoreApplication::instance()->thread()});
    if (exit_in_callback) {
        // The exit comes before the release: the window goes while the record still has its
        // controls, and only then are they given up.
        dialog_exit(dialog);
        dialog_release(dialog);
    }
}

// Base of the tests below and, through DialogServicesGroups, of the parameterised ones. It resets
// the state that the free functions share, so that no test sees the calls of the one before it.
class DialogServices : public testing::Test {
protected:
    void SetUp() override {
        serve_test_templates();
        calls.clear();
        exit_in_callback = false;
    }
};

// Has the script act on the dialog once it is shown. A dialog that the script leaves open is
// closed, so that no test is left waiting.
void start_driver(DialogRecord& dialog, const std::function<void(QWidget*)>& script) {
    // The second function gets its turn after the script. If the script has already ended the
    // dialog, the window pointer is null and there is nothing to close. The record is captured by
    // reference, so it has to live until the run is over.
    test_support::act_on_next_modal(script, [&dialog](QWidget*) {
        if (dialog.window != nullptr)
            dialog_exit(dialog);
    });
}

// Runs the dialog on this thread, the window thread, with the script acting on it.
std::int32_t run_with(DialogRecord& dialog, const std::function<void(QWidget*)>& script) {
    // The driver has to be in place first, because dialog_run_modal does not return until the
    // dialog has ended.
    start_driver(dialog, script);
    return dialog_run_modal(dialog);
}

template <class Widget>
Widget* control(QWidget* dialog, int id) {
    // Gives null both for an unknown id and for a control of another widget type. The check here
    // only records the failure, so a caller that uses the pointer at length still needs a fatal
    // check of its own.
    auto* widget = qobject_cast<Widget*>(test_support::dialog_control(dialog, id));
    EXPECT_NE(widget, nullptr) << "control " << id;
    return widget;
}

QString qt_text(text_view text) {
    // The length is passed along because a text_view carries its own size; the conversion does not
    // depend on a closing zero.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A click as the window system delivers it: at a point of the dialog's window, so that whatever
// widget is on top there takes it.
void click_in_window(QWidget* dialog, QWidget* target, QPoint point) {
    // The point is given in the target's coordinates and mapped to the dialog's. Sending the click
    // to the window and not to the widget leaves it to Qt to find the receiver, so a group box
    // lying on top would swallow the click and the test would fail.
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, target->mapTo(dialog, point));
}

// The style knows where the round mark is drawn, and its centre is returned in the button's own
// coordinates. The middle of the widget would not do: a radio button answers only to clicks on its
// mark and label, and it may be much wider than both.
QPoint radio_indicator(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    return button->style()
        ->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button)
        .center();
}

void click_radio(QWidget* dialog, int id) {
    QAbstractButton* button = control<QAbstractButton>(dialog, id);
    // A fatal check returns from this helper only; the calling test goes on and fails at its own
    // checks.
    ASSERT_NE(button, nullptr);
    click_in_window(dialog, button, radio_indicator(button));
}

// Reads the record, in the order of the ids asked for. An id that is not in the record adds no
// entry, so the result is shorter than expected and the comparison fails.
std::vector<int> radio_states(const DialogRecord& dialog, std::initializer_list<int> ids) {
    std::vector<int> states;
    for (int id : ids) {
        for (int index = 0; index < dialog.control_count; ++index) {
            if (dialog.controls[index].id == id)
                states.push_back(dialog.controls[index].checked);
        }
    }
    return states;
}

// The counterpart of radio_states that asks the widgets. Comparing both with the same list shows
// that record and screen agree. A missing button counts as unchecked, after control has recorded a
// failure.
std::vector<int> widget_states(QWidget* dialog, std::initializer_list<int> ids) {
    std::vector<int> states;
    for (int id : ids) {
        QAbstractButton* button = control<QAbstractButton>(dialog, id);
        states.push_back(button != nullptr && button->isChecked() ? 1 : 0);
    }
    return states;
}

// The pointer leads into the record's own controls, so it must not be kept across a release or a
// new load. Null means that no control has the id, which is also the answer once the record is
// released.
const ControlRecord* find_record(const DialogRecord& dialog, int id) {
    for (int index = 0; index < dialog.control_count; ++index) {
        if (dialog.controls[index].id == id)
            return &dialog.controls[index];
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The record without a window.

TEST_F(DialogServices, InitCopiesTheTemplate) {
    DialogRecord dialog{};
    // Nothing is served under this id. The load that follows uses the same record and has to
    // succeed all the same.
    EXPECT_FALSE(dialog_init(4711, dialog)) << "no such template";
    ASSERT_TRUE(dialog_init(video_memory_template_id, dialog));
    EXPECT_EQ(dialog.template_id, video_memory_template_id);
    EXPECT_EQ(dialog.return_value, 1);
    EXPECT_EQ(dialog.window, nullptr);
    // Fatal, since the loop below reads eight records by index.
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
        // Compared over the stored length, so an extra blank at the end of a label would count as
        // a difference.
        EXPECT_EQ(text_view(control.label, control.label_length), expected[index].label);
        EXPECT_EQ(control.checked, 0) << control.id;
        EXPECT_EQ(control.callback, nullptr) << control.id;
    }
}

TEST_F(DialogServices, GroupsFollowTheGroupStarts) {
    DialogRecord dialog{};
    // The group numbers are worked out when the template is loaded; no window is needed to read
    // them.
    ASSERT_TRUE(dialog_init(video_memory_template_id, dialog));
    // Before the only group start, the five size buttons share group 0.
    for (int id : size_buttons)
        EXPECT_EQ(find_record(dialog, id)->group, 0) << id;
    EXPECT_NE(find_record(dialog, resolution_text)->group, 0);

    ASSERT_TRUE(dialog_init(parameters_template_id, dialog));
    // The numbers are taken from the record and compared with each other, since what matters is
    // which buttons share a group and not what the group is numbered.
    const std::int32_t turns = find_record(dialog, one_way_button)->group;
    const std::int32_t colours = find_record(dialog, white_button)->group;
    EXPECT_EQ(find_record(dialog, alternating_button)->group, turns);
    EXPECT_NE(turns, colours);
    for (int id : {green_button, pink_button, blue_button, multicolour_button})
        EXPECT_EQ(find_record(dialog, id)->group, colours) << id;
}

TEST_F(DialogServices, ScrollBarDefaultsClampsAndSteps) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    auto read = [&](std::int32_t property) {
        // No expected value is -100, so an output left unwritten shows up as a mismatch and not as
        // a lucky hit.
        std::int32_t value = -100;
        EXPECT_TRUE(dialog_get_int(dialog, 50, value, property));
        return value;
    };
    struct Default {
        std::int32_t property;
        std::int32_t expected;
    };
    // The defaults of a fresh scroll bar. Position 0 lies below the lowest position that can be
    // set, which is 1, so it stands for a position not yet given.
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
    // Each pair gives the position set and the one read back with the maximum at 23. Both ends
    // themselves are legal; 0 and -5 rise to 1 and 24 falls to 23, and the setter reports success
    // either way.
    for (Clamp clamp : {Clamp{10, 10}, Clamp{0, 1}, Clamp{-5, 1}, Clamp{23, 23}, Clamp{24, 23}}) {
        EXPECT_TRUE(dialog_set_int(dialog, 50, clamp.set, PROP_POSITION));
        EXPECT_EQ(read(PROP_POSITION), clamp.stored) << clamp.set;
    }

    std::int32_t value = 0;
    // Refusals, unlike clamping, return false: a property that is no number of a scroll bar,
    // controls of other kinds, and an id that does not exist.
    EXPECT_FALSE(dialog_set_int(dialog, 50, 1, PROP_TITLE)) << "not a scroll bar property";
    EXPECT_FALSE(dialog_set_int(dialog, 21, 5, PROP_POSITION)) << "not a scroll bar";
    EXPECT_FALSE(dialog_get_int(dialog, 10, value, PROP_POSITION)) << "not a scroll bar";
    EXPECT_FALSE(dialog_get_int(dialog, 77, value, PROP_POSITION)) << "no such control";
}

TEST_F(DialogServices, LabelsAreKeptUpTo256Characters) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    // Of these 300 characters the first 256 are kept. The y at index 255 is the last of them;
    // finding it in the record shows that the cut is not one character early.
    std::u16string long_text(300, u'x');
    long_text[255] = u'y';
    ASSERT_TRUE(dialog_set_text(dialog, 30, long_text));
    const ControlRecord& label = *find_record(dialog, 30);
    EXPECT_EQ(label.label_length, control_label_capacity);
    EXPECT_EQ(label.label[255], u'y');

    // Either property reaches the label of a push button, a radio button, a text and a group box.
    // The blank at the end is kept here, because trimming happens only in what the window shows.
    for (std::int32_t property : {PROP_DEFAULT, PROP_TITLE}) {
        for (int id : {10, 21, 30, 40}) {
            EXPECT_TRUE(dialog_set_text(dialog, id, u"Ярлык ", property)) << id;
            EXPECT_EQ(
                text_view(find_record(dialog, id)->label, find_record(dialog, id)->label_length),
                text_view(u"Ярлык "));
        }
    }
    // A wrong property, a control kind without a label and an unknown id are each refused.
    EXPECT_FALSE(dialog_set_text(dialog, 30, u"x", PROP_STATE));
    EXPECT_FALSE(dialog_set_text(dialog, 50, u"x")) << "a scroll bar has no label";
    EXPECT_FALSE(dialog_set_text(dialog, 99, u"x")) << "no such control";
}

// Each case sets states in order and expects the two groups' buttons afterwards.
struct GroupCase {
    // Becomes the end of the test's name through the function at the end of the instantiation.
    // GoogleTest accepts only letters, digits and underscores there, and the names have to differ.
    const char* name;
    // Applied from left to right, so a later pair works on the result of the earlier ones.
    std::vector<std::pair<int, int>> settings; // control id, state
    std::vector<int> first_group;              // 21, 22, 23
    std::vector<int> second_group;             // 31, 32
};

// Takes SetUp from the fixture and the cases from GoogleTest's parameter interface, so each case
// starts with an empty call list.
class DialogServicesGroups : public DialogServices,
                             public testing::WithParamInterface<GroupCase> {};

TEST_P(DialogServicesGroups, CheckingIsExclusiveWithinItsGroup) {
    const GroupCase& example = GetParam();
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    for (auto [id, state] : example.settings)
        ASSERT_TRUE(dialog_set_flag(dialog, id, state, PROP_STATE));
    EXPECT_EQ(radio_states(dialog, {21, 22, 23}), example.first_group);
    EXPECT_EQ(radio_states(dialog, {31, 32}), example.second_group);
    std::int32_t state = -1;
    // The state can be read through the integer getter too. Control 22 is the second button of the
    // first group, hence index 1 of the expected list.
    ASSERT_TRUE(dialog_get_int(dialog, 22, state, PROP_STATE));
    EXPECT_EQ(state, example.first_group[1]);
}

// Two rules are covered. Checking a button clears the others of its own group only. Setting a
// state of 0 moves the check to the group's first button, whatever was checked: with 23 checked
// and then cleared, 21 ends up checked, giving 1, 0, 0. The same happens when 22 is cleared in a
// group that had no check, and clearing 21 itself leaves it checked.
INSTANTIATE_TEST_SUITE_P(
    States, DialogServicesGroups,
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

TEST_F(DialogServices, StateIsOnlyForRadioButtons) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    EXPECT_FALSE(dialog_set_flag(dialog, 10, 1, PROP_STATE)) << "a push button";
    // The control is right and the property wrong; both have to fit for the flag to be taken.
    EXPECT_FALSE(dialog_set_flag(dialog, 21, 1, PROP_POSITION)) << "not a state";
    EXPECT_FALSE(dialog_set_flag(dialog, 98, 1, PROP_STATE)) << "no such control";
}

// The record is dirtied in four ways before the release: a checked button, a position, a callback
// and a return value. The second load has to bring each of them back to its default.
TEST_F(DialogServices, ReleaseFreesTheControlsAndInitStartsAfresh) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    ASSERT_TRUE(dialog_set_flag(dialog, 22, 1, PROP_STATE));
    ASSERT_TRUE(dialog_set_int(dialog, 50, 40, PROP_POSITION));
    ASSERT_TRUE(dialog_set_callback(dialog, 11, record_call));
    ASSERT_TRUE(dialog_set_return(dialog, 77));
    ASSERT_TRUE(dialog_release(dialog));
    EXPECT_EQ(dialog.control_count, 0);
    // The same call succeeded before the release. It fails now because no control is left to be
    // found by the id.
    EXPECT_FALSE(dialog_set_flag(dialog, 22, 1, PROP_STATE)) << "no controls left";
    // A run without controls ends at once with -1 and opens no window, which is why no driver is
    // started here.
    EXPECT_EQ(dialog_run_modal(dialog), -1) << "nothing to show";

    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    EXPECT_EQ(dialog.return_value, 1);
    EXPECT_EQ(radio_states(dialog, {21, 22, 23}), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(find_record(dialog, 50)->position, 0);
    EXPECT_EQ(find_record(dialog, 11)->callback, nullptr);
}

// A push button accepts a callback without a kind, a radio button the clicked kind and a scroll
// bar the scrolled kind. A kind that the control cannot produce is refused, as is a control that
// produces no event.
TEST_F(DialogServices, CallbacksOnlyWhereThereIsAnEvent) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    EXPECT_TRUE(dialog_set_callback(dialog, 10, record_call));
    EXPECT_TRUE(dialog_set_callback(dialog, 21, record_call, callback_clicked));
    EXPECT_TRUE(dialog_set_callback(dialog, 50, record_call, callback_scrolled));
    EXPECT_FALSE(dialog_set_callback(dialog, 50, record_call, callback_clicked));
    EXPECT_FALSE(dialog_set_callback(dialog, 30, record_call)) << "a text has no event";
    EXPECT_FALSE(dialog_set_callback(dialog, 99, record_call)) << "no such control";
}

// ---------------------------------------------------------------------------------------------
// The shown dialog.

TEST_F(DialogServices, ControlsAreBuiltFromTheTemplate) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    run_with(dialog, [&](QWidget* window) {
        // The record's pointer is not of type QWidget, so it is cast at run time before being
        // compared with the window that the driver found.
        EXPECT_EQ(dynamic_cast<QWidget*>(dialog.window), window);
        EXPECT_TRUE(window->isModal());
        EXPECT_EQ(window->windowTitle(), "Layout");
        EXPECT_EQ(window->parentWidget(), nullptr) << "no frame in this test";

        QPushButton* go = control<QPushButton>(window, 10);
        ASSERT_NE(go, nullptr);
        // The template's label is "Go" followed by two blanks. Only the end is trimmed, as the
        // next label with its two leading blanks and inner tab shows.
        EXPECT_EQ(go->text(), "Go") << "trailing blanks are not shown";
        QLabel* lead = control<QLabel>(window, 30);
        ASSERT_NE(lead, nullptr);
        EXPECT_EQ(lead->text(), "  lead\ttab") << "leading blanks and the tab stay";
        // The mask leaves out the vertical alignment, which this test does not fix.
        EXPECT_EQ(lead->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        EXPECT_FALSE(lead->wordWrap());
        EXPECT_EQ(lead->frameShape(), QFrame::NoFrame);
        QLabel* wrapped = control<QLabel>(window, 60);
        ASSERT_NE(wrapped, nullptr);
        EXPECT_EQ(wrapped->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        EXPECT_TRUE(wrapped->wordWrap());
        // The sunken frame style becomes a panel shape with a sunken shadow; text 30 has no such
        // style and so no frame.
        EXPECT_EQ(wrapped->frameShape(), QFrame::Panel);
        EXPECT_EQ(wrapped->frameShadow(), QFrame::Sunken);

        QGroupBox* box = control<QGroupBox>(window, 40);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), "Box");
        EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QGroupBox* plain_box = control<QGroupBox>(window, 41);
        ASSERT_NE(plain_box, nullptr);
        // An empty caption is legal and has to stay empty, without some text put in its place.
        EXPECT_EQ(plain_box->title(), "");

        QScrollBar* bar = control<QScrollBar>(window, 50);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->orientation(), Qt::Horizontal);
        EXPECT_EQ(bar->minimum(), 1);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->singleStep(), 1);
        EXPECT_EQ(bar->pageStep(), 10);
        // The record holds 0 after the load, but the bar's range begins at 1, so the widget shows
        // 1.
        EXPECT_EQ(bar->value(), 1) << "position 0 shows at the minimum";

        for (int id : {21, 22, 23, 31, 32})
            EXPECT_NE(control<QRadioButton>(window, id), nullptr) << id;
    });
}

TEST_F(DialogServices, ValuesSetBeforeTheRunShowWhenItOpens) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    // The five blanks at the end are stored with the label and left out on the screen.
    dialog_set_text(dialog, 30, u"Число сгибов     ");
    dialog_set_text(dialog, 40, u"Рамка", PROP_TITLE);
    dialog_set_flag(dialog, 23, 1, PROP_STATE);
    // None of these numbers is a default, so a widget built from defaults would fail the checks
    // below. Position 12 lies inside the new range and is therefore not clamped.
    dialog_set_int(dialog, 50, 25, PROP_RANGE_MAX);
    dialog_set_int(dialog, 50, 2, PROP_ARROW_STEP);
    dialog_set_int(dialog, 50, 5, PROP_PAGE_STEP);
    dialog_set_int(dialog, 50, 12, PROP_POSITION);
    run_with(dialog, [&](QWidget* window) {
        EXPECT_EQ(control<QLabel>(window, 30)->text(), qt_text(u"Число сгибов"));
        EXPECT_EQ(control<QGroupBox>(window, 40)->title(), qt_text(u"Рамка"));
        // Button 23 was checked in the record before there was a window. The second group, 31 and
        // 32, has to stay without a check.
        EXPECT_EQ(widget_states(window, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 0, 0}));
        QScrollBar* bar = control<QScrollBar>(window, 50);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 25);
        EXPECT_EQ(bar->singleStep(), 2);
        EXPECT_EQ(bar->pageStep(), 5);
        EXPECT_EQ(bar->value(), 12);
    });
}

TEST_F(DialogServices, ProgramSideChangesShowAtOnceAndFireNothing) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    // These are the controls changed during the run, except for button 11. With callbacks in
    // place, an unwanted one would land in the list checked at the end.
    for (int id : {21, 22, 23, 50})
        ASSERT_TRUE(dialog_set_callback(dialog, id, record_call));
    run_with(dialog, [&](QWidget* window) {
        // A radio button takes a callback before the run, as 21 just did, so it is the open window
        // that makes this call fail.
        EXPECT_FALSE(dialog_set_callback(dialog, 31, record_call)) << "only before it is shown";
        // A record can be shown once at a time. The second run returns -1 at once, without waiting
        // for the first to end.
        EXPECT_EQ(dialog_run_modal(dialog), -1) << "already shown";

        // Position 30 is legal under the default maximum of 100. When the maximum drops to 20, the
        // bar and the record both have to come down to 20; a record left at 30 would disagree with
        // what is shown.
        ASSERT_TRUE(dialog_set_int(dialog, 50, 30, PROP_POSITION));
        ASSERT_TRUE(dialog_set_int(dialog, 50, 20, PROP_RANGE_MAX));
        QScrollBar* bar = control<QScrollBar>(window, 50);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 20);
        EXPECT_EQ(bar->value(), 20);
        std::int32_t position = 0;
        dialog_get_int(dialog, 50, position, PROP_POSITION);
        EXPECT_EQ(position, 20) << "the record follows a lowered maximum";

        ASSERT_TRUE(dialog_set_flag(dialog, 22, 1, PROP_STATE));
        EXPECT_EQ(widget_states(window, {21, 22, 23}), (std::vector<int>{0, 1, 0}));
        // With no other button named, the check falls back to 21, the first of the group, on the
        // screen as in the record.
        ASSERT_TRUE(dialog_set_flag(dialog, 22, 0, PROP_STATE));
        EXPECT_EQ(widget_states(window, {21, 22, 23}), (std::vector<int>{1, 0, 0}));

        ASSERT_TRUE(dialog_set_text(dialog, 11, u"Ещё раз"));
        EXPECT_EQ(control<QPushButton>(window, 11)->text(), qt_text(u"Ещё раз"));
        // A callback that a change queued would come with the posted events.
        QCoreApplication::sendPostedEvents();
    });
    // Checked once the run is over, so a callback fired by the closing itself would count as well.
    EXPECT_TRUE(calls.empty()) << calls.size() << " callbacks";
}

TEST_F(DialogServices, RadioClicksKeepTheirGroupExclusive) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    for (int id : {21, 22, 23, 31, 32})
        ASSERT_TRUE(dialog_set_callback(dialog, id, record_call));
    // One button of each group starts out checked, so the clicks have to move a check and not
    // merely set one, and a click in one group can be seen to leave the other alone.
    dialog_set_flag(dialog, 21, 1, PROP_STATE);
    dialog_set_flag(dialog, 31, 1, PROP_STATE);
    run_with(dialog, [&](QWidget* window) {
        // The group box 40 lies over these buttons; the clicks must still reach them.
        click_radio(window, 23);
        EXPECT_EQ(widget_states(window, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 1, 0}));
        // The same states are read from the record while the dialog is open: a click is carried
        // into it at once and not only when the dialog ends.
        EXPECT_EQ(radio_states(dialog, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 1, 0}));
        click_radio(window, 32);
        EXPECT_EQ(widget_states(window, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 0, 1}));
        // Nothing changes on a button that is already checked, yet the click still counts: it is
        // the third of the three calls expected below.
        click_radio(window, 23); // already checked
        EXPECT_EQ(widget_states(window, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 0, 1}));
        EXPECT_EQ(radio_states(dialog, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 0, 1}));
    });
    // Fatal, because the loop below reads three entries.
    ASSERT_EQ(calls.size(), 3u);
    const int clicked[] = {23, 32, 23};
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(calls[index].id, clicked[index]);
        EXPECT_EQ(calls[index].kind, callback_clicked);
        EXPECT_TRUE(calls[index].on_window_thread);
    }
}

TEST_F(DialogServices, GroupBoxesLieBelowTheOtherControls) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(video_memory_template_id, dialog));
    run_with(dialog, [&](QWidget* window) {
        QWidget* box = test_support::dialog_control(window, memory_group_box);
        ASSERT_NE(box, nullptr);
        for (int id : size_buttons) {
            QAbstractButton* button = control<QAbstractButton>(window, id);
            ASSERT_NE(button, nullptr);
            // The centre is mapped to the dialog's coordinates, which are also those of the box's
            // geometry. The check makes sure that box and button really overlap; otherwise the
            // question of which one is on top would be empty.
            const QPoint centre = button->mapTo(window, button->rect().center());
            EXPECT_TRUE(box->geometry().contains(centre)) << id << " inside the box";
            // childAt names the widget that a click at this point would reach, so the box must not
            // be the answer.
            EXPECT_EQ(window->childAt(button->mapTo(window, radio_indicator(button))), button)
                << id << " is on top";
        }
        // The same shown with a real click through the window, which has to end at the button
        // under test.
        click_radio(window, size_1_mb_button);
        EXPECT_EQ(widget_states(window, {size_512_kb_button, size_1_mb_button, size_2_mb_button}),
                  (std::vector<int>{0, 1, 0}));
    });
}

TEST_F(DialogServices, ScrollActionsSetThePositionBeforeTheCallback) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    // Range, steps and start are picked so that the clicks meet both ends with a shortened step:
    // 20 + 5 stops at 23, and 3 - 5 stops at 1.
    dialog_set_int(dialog, 50, 23, PROP_RANGE_MAX);
    dialog_set_int(dialog, 50, 2, PROP_ARROW_STEP);
    dialog_set_int(dialog, 50, 5, PROP_PAGE_STEP);
    dialog_set_int(dialog, 50, 10, PROP_POSITION);
    dialog_set_callback(dialog, 50, record_call);
    run_with(dialog, [&](QWidget* window) {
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
            // The rectangle is asked for again before each click, since the thumb's last move has
            // changed the trough on both sides of it. An empty rectangle would mean that there is
            // nothing left to click on.
            const QRect part = test_support::scroll_bar_part(bar, step.part);
            ASSERT_FALSE(part.isEmpty()) << step.part << " at " << bar->value();
            click_in_window(window, bar, part.center());
            // The press and the release of one click together make a single callback, even at an
            // end where the position stays as it was.
            ASSERT_EQ(calls.size(), before + 1) << "one callback per click, none at its end";
            EXPECT_EQ(calls.back().kind, callback_scrolled);
            // Taken from the record inside the callback. The next line reads the bar after the
            // click; together they show that both were up to date.
            EXPECT_EQ(calls.back().position, step.expected) << "in place during the callback";
            EXPECT_EQ(bar->value(), step.expected);
        }
    });
}

TEST_F(DialogServices, DraggingTheThumbReportsEveryMoveAndTheRelease) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    dialog_set_int(dialog, 50, 23, PROP_RANGE_MAX);
    dialog_set_int(dialog, 50, 1, PROP_POSITION);
    dialog_set_callback(dialog, 50, record_call);
    run_with(dialog, [&](QWidget* window) {
        QScrollBar* bar = control<QScrollBar>(window, 50);
        ASSERT_NE(bar, nullptr);
        // Both rectangles are measured before the drag starts. The groove does not move, so its
        // right edge serves as the goal of the whole drag.
        const QRect thumb = test_support::scroll_bar_part(bar, QStyle::SC_ScrollBarSlider);
        const QRect groove = test_support::scroll_bar_part(bar, QStyle::SC_ScrollBarGroove);
        QPoint point = thumb.center();
        QTest::mousePress(bar, Qt::LeftButton, {}, point);
        // Fatal, because without a grip on the thumb the moves below would drag nothing.
        ASSERT_TRUE(bar->isSliderDown());
        EXPECT_TRUE(calls.empty()) << "pressing the thumb moves nothing";
        // Two pixels per move. Not each move has to reach a new position, so the position is
        // compared only when a callback came.
        while (point.x() < groove.right()) {
            point.rx() += 2;
            const std::size_t before = calls.size();
            QTest::mouseMove(bar, point);
            if (calls.size() > before) {
                EXPECT_EQ(calls.back().position, bar->sliderPosition());
                EXPECT_EQ(calls.back().kind, callback_scrolled);
            }
        }
        // The way from 1 to 23 has 22 positions to reach; the limit of 15 allows for moves that
        // jump over some of them.
        EXPECT_GE(calls.size(), 15u) << "continuously while dragging";
        const std::size_t before_release = calls.size();
        QTest::mouseRelease(bar, Qt::LeftButton, {}, point);
        // The release is reported once even though the thumb is already at the end.
        ASSERT_EQ(calls.size(), before_release + 1) << "and once on release";
        EXPECT_EQ(calls.back().position, 23);
    });
    // Since the mouse moves only to the right, the positions may not fall. They may repeat,
    // because the release can report the last position again.
    for (std::size_t index = 1; index < calls.size(); ++index)
        EXPECT_GE(calls[index].position, calls[index - 1].position);
    EXPECT_EQ(find_record(dialog, 50)->position, 23);
}

TEST_F(DialogServices, ButtonWithoutCallbackEndsWithItsIdAndReadsBack) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    // Goes null by itself when the widget is deleted, which is how the test learns of the deletion
    // without touching a dead pointer.
    QPointer<QWidget> shown;
    const std::int32_t result = run_with(dialog, [&](QWidget* window) {
        shown = window;
        // Values that only the widgets know, as if the user had left them so.
        control<QRadioButton>(window, 22)->setChecked(true);
        // Set on the widget and not through the services, within the default maximum of 100. The
        // record can show 64 after the run only if the closing reads the controls back.
        control<QScrollBar>(window, 50)->setValue(64);
        QPushButton* go = control<QPushButton>(window, 10);
        ASSERT_NE(go, nullptr);
        QTest::mouseClick(go, Qt::LeftButton);
    });
    EXPECT_EQ(result, 10);
    EXPECT_EQ(dialog.return_value, 10);
    // The record lets go of the window as soon as the run is over, although the widget itself may
    // be deleted a little later.
    EXPECT_EQ(dialog.window, nullptr);
    EXPECT_EQ(radio_states(dialog, {21, 22, 23}), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(find_record(dialog, 50)->position, 64);
    // The deletion is left to the event loop, so the test waits for it and does not expect it
    // right after the run.
    EXPECT_TRUE(test_support::wait_until([&] { return shown.isNull(); }))
        << "the closed dialog is deleted";
}

TEST_F(DialogServices, ButtonWithCallbackLeavesTheEndToIt) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    dialog_set_callback(dialog, 11, record_call);
    // Replaces the default return value of 1, so that the result can be told apart from it and
    // from the button's id, 11.
    dialog_set_return(dialog, 5);
    const std::int32_t result = run_with(dialog, [&](QWidget* window) {
        QTest::mouseClick(control<QPushButton>(window, 11), Qt::LeftButton);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].id, 11);
        EXPECT_EQ(calls[0].kind, callback_clicked);
        EXPECT_TRUE(window->isVisible()) << "the callback did not close it";
        // The second click on the same button now ends the dialog, which shows that the decision
        // lies with the callback and not with the button.
        exit_in_callback = true;
        QTest::mouseClick(control<QPushButton>(window, 11), Qt::LeftButton);
        // Read while the script is still running: the exit and the release have taken effect
        // before the click returns.
        EXPECT_EQ(dialog.window, nullptr);
        EXPECT_EQ(dialog.control_count, 0) << "released inside the callback";
    });
    EXPECT_EQ(result, 5) << "the return value set by the program";
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(DialogServices, NoCallbackAfterExit) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    for (int id : {21, 22, 50})
        dialog_set_callback(dialog, id, record_call);
    run_with(dialog, [&](QWidget* window) {
        // Guarded pointers, because the dialog is closed further down while the script still wants
        // to use its widgets.
        QPointer<QAbstractButton> other = control<QAbstractButton>(window, 22);
        QPointer<QScrollBar> bar = control<QScrollBar>(window, 50);
        exit_in_callback = true;
        QAbstractButton* first = control<QAbstractButton>(window, 21);
        // The callback of this click records itself, ends the dialog and releases the record. What
        // happens to the other two controls afterwards must no longer reach record_call.
        QTest::mouseClick(first, Qt::LeftButton, {}, radio_indicator(first));
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_FALSE(other.isNull()) << "not deleted yet";
        // The widgets still exist until the event loop deletes them; they reach nobody.
        other->click();
        // Both controls had callbacks of their own, so without the cut at the exit the list would
        // grow beyond one entry.
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    });
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(DialogServices, EnterPressesTheDefaultButtonAndEscapeNothing) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(default_template_id, dialog));
    dialog_set_callback(dialog, 13, record_call);
    const std::int32_t result = run_with(dialog, [&](QWidget* window) {
        QTest::keyClick(window, Qt::Key_Escape);
        // Escape is tried on the window and on its default button, since a button could treat the
        // key differently from the dialog.
        QTest::keyClick(control<QWidget>(window, 12), Qt::Key_Escape);
        window->close();
        // A close that the keys or the close event queued would happen here.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(window->isVisible()) << "Escape and closing do nothing";
        EXPECT_NE(dialog.window, nullptr);

        QWidget* other = control<QWidget>(window, 13);
        // The focus is moved away from the default button. If Enter followed the focus, 13 would
        // be pressed and its callback recorded.
        other->setFocus();
        QTest::keyClick(other, Qt::Key_Return);
        EXPECT_TRUE(calls.empty()) << "Enter goes to the default button, not the focused one";
        // Button 12 has no callback, so pressing it ends the dialog, and its id becomes the
        // result.
        EXPECT_EQ(dialog.window, nullptr);
    });
    EXPECT_EQ(result, 12);
}

TEST_F(DialogServices, WithoutDefaultEnterPressesTheFocusedButton) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    dialog_set_callback(dialog, 11, record_call);
    const std::int32_t result = run_with(dialog, [&](QWidget* window) {
        // A radio button has the focus and the template has no default button, so neither Enter
        // key has a push button to press.
        QWidget* radio = control<QWidget>(window, 32);
        radio->setFocus();
        QTest::keyClick(radio, Qt::Key_Return);
        QTest::keyClick(radio, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(calls.empty()) << "no push button has the focus";
        EXPECT_NE(dialog.window, nullptr);

        QWidget* call = control<QWidget>(window, 11);
        // With the focus on a push button, Enter acts as a click on it: 11 has a callback, which
        // leaves the dialog open, and 10 further down has none and ends it.
        call->setFocus();
        QTest::keyClick(call, Qt::Key_Return);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].id, 11);
        EXPECT_NE(dialog.window, nullptr) << "its callback did not close the dialog";

        QWidget* go = control<QWidget>(window, 10);
        go->setFocus();
        // The Enter key of the number pad has to work like Return; the result of 10 proves that it
        // pressed the button.
        QTest::keyClick(go, Qt::Key_Enter, Qt::KeypadModifier);
    });
    EXPECT_EQ(result, 10);
}

// ---------------------------------------------------------------------------------------------
// The keyboard alone. Keys go the way the window system sends them: to the dialog's window,
// which hands them to its focused control.

void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Sent to the native window handle and not to a widget, so that Qt's own delivery by focus is
    // part of what is tested.
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// The controls carry their ids as object names, so the focus can be compared as text such as "10".
// The word none stands for an application without a focus widget.
QString focused_control() {
    QWidget* focus = QApplication::focusWidget();
    return focus == nullptr ? QString("none") : focus->objectName();
}

// Keys sent to the window reach a control only while the window is active, so scripts that use
// press call this first.
void activate(QWidget* window) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Tab goes round the template's tab stops (10, 11 and 32), and besides them the first radio group
// (21 to 23), which holds no tab stop, and the scroll bar 50, in template order. A radio group is
// one stop: Tab lands on its checked button, or, with none checked, on its tab stop or its first.
TEST_F(DialogServices, TabGoesRoundTheTabStopsTheRadioGroupsAndTheScrollBars) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    run_with(dialog, [&](QWidget* window) {
        activate(window);
        // Notes the focus before each key, so the list starts with the control focused now, and
        // the last key leads to one that the list does not show.
        const auto visit = [&](int presses, Qt::KeyboardModifiers modifiers) {
            std::vector<QString> visited;
            for (int count = 0; count < presses; ++count) {
                visited.push_back(focused_control());
                press(window, Qt::Key_Tab, modifiers);
            }
            return visited;
        };
        // Seven keys list 10, 11, 21, 32, 50 and then 10 and 11 again; the seventh moves on to 21,
        // which is where the way back begins. With nothing checked, the first group is entered at
        // its first button and the second at its tab stop, 32.
        EXPECT_EQ(visit(7, Qt::NoModifier),
                  (std::vector<QString>{"10", "11", "21", "32", "50", "10", "11"}));
        EXPECT_EQ(visit(6, Qt::ShiftModifier),
                  (std::vector<QString>{"21", "11", "10", "50", "32", "21"}));

        // Checked by the program, and then by a click: Tab lands on the checked buttons.
        dialog_set_flag(dialog, 23, 1, PROP_STATE);
        // Checks 31, so the second group is now entered there and no longer at its tab stop 32,
        // just as the first is entered at 23.
        click_radio(window, 31);
        EXPECT_EQ(focused_control(), "31") << "a click gives a radio button the focus";
        EXPECT_EQ(visit(6, Qt::NoModifier),
                  (std::vector<QString>{"31", "50", "10", "11", "23", "31"}));
        EXPECT_TRUE(calls.empty()) << "Tab checks nothing";
        EXPECT_EQ(radio_states(dialog, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 1, 0}));
    });
}

// The arrow keys go round the push and radio buttons of the focused control's group, both ways,
// and check each radio button they reach, with its callback, as a click would.
TEST_F(DialogServices, ArrowKeysGoRoundTheGroupAndCheckRadioButtonsAsAClickWould) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    // Push buttons get callbacks as well, so that an arrow key that pressed one would leave an
    // entry, and the dialog would not simply close.
    for (int id : {10, 11, 21, 22, 23, 31, 32})
        ASSERT_TRUE(dialog_set_callback(dialog, id, record_call));
    dialog_set_callback(dialog, 50, record_call);
    run_with(dialog, [&](QWidget* window) {
        activate(window);
        struct Step {
            Qt::Key key;
            const char* focused;
            std::vector<int> checked; // of 21, 22, 23, 31, 32
            int clicked;              // the callback's control, 0 for none
        };
        // The focus starts on 10. Down from 23 wraps round to 10 and Up from 10 goes back to 23,
        // which calls back although it is already checked. Passing over 10 and 11 leaves the radio
        // buttons as they are. Tab moves to 32 without checking it, and Down from there wraps to
        // 31 and does check it.
        const Step steps[] = {
            {Qt::Key_Down, "11", {0, 0, 0, 0, 0}, 0},
            {Qt::Key_Down, "21", {1, 0, 0, 0, 0}, 21},
            {Qt::Key_Right, "22", {0, 1, 0, 0, 0}, 22},
            {Qt::Key_Down, "23", {0, 0, 1, 0, 0}, 23},
            {Qt::Key_Down, "10", {0, 0, 1, 0, 0}, 0},
            {Qt::Key_Up, "23", {0, 0, 1, 0, 0}, 23},
            {Qt::Key_Left, "22", {0, 1, 0, 0, 0}, 22},
            {Qt::Key_Up, "21", {1, 0, 0, 0, 0}, 21},
            {Qt::Key_Up, "11", {1, 0, 0, 0, 0}, 0},
            {Qt::Key_Tab, "21", {1, 0, 0, 0, 0}, 0},
            {Qt::Key_Tab, "32", {1, 0, 0, 0, 0}, 0},
            {Qt::Key_Down, "31", {1, 0, 0, 1, 0}, 31},
            // The scroll bar 50 shares the group but keeps the arrows for itself.
            {Qt::Key_Down, "32", {1, 0, 0, 0, 1}, 32},
            {Qt::Key_Up, "31", {1, 0, 0, 1, 0}, 31},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "key " << step.key << " to " << step.focused);
            const std::size_t before = calls.size();
            press(window, step.key);
            EXPECT_EQ(focused_control(), step.focused);
            EXPECT_EQ(radio_states(dialog, {21, 22, 23, 31, 32}), step.checked);
            // The record and the widgets are compared with the same list, so neither may lag
            // behind the other after a key.
            EXPECT_EQ(widget_states(window, {21, 22, 23, 31, 32}), step.checked);
            // For push buttons and for Tab the key moves the focus and nothing more; there is no
            // new entry to look at.
            if (step.clicked == 0) {
                EXPECT_EQ(calls.size(), before) << "a push button reached is not pressed";
                continue;
            }
            ASSERT_EQ(calls.size(), before + 1);
            EXPECT_EQ(calls.back().id, step.clicked);
            EXPECT_EQ(calls.back().kind, callback_clicked);
            EXPECT_TRUE(calls.back().on_window_thread);
        }
        EXPECT_NE(dialog.window, nullptr) << "no push button was pressed";
    });
}

// A focused scroll bar takes the arrows, Page Up and Page Down, Home and End as the scroll
// actions that its arrows, its trough and its ends give the mouse: the position set and clamped
// to 1 through the maximum, the thumb moved, then the callback, once per key.
TEST_F(DialogServices, ScrollKeysScrollAsTheMouseDoesAndStopAtTheEnds) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    dialog_set_int(dialog, 50, 23, PROP_RANGE_MAX);
    dialog_set_int(dialog, 50, 2, PROP_ARROW_STEP);
    dialog_set_int(dialog, 50, 5, PROP_PAGE_STEP);
    dialog_set_int(dialog, 50, 10, PROP_POSITION);
    dialog_set_callback(dialog, 50, record_call);
    run_with(dialog, [&](QWidget* window) {
        activate(window);
        QScrollBar* bar = control<QScrollBar>(window, 50);
        ASSERT_NE(bar, nullptr);
        // Put there directly, since the way to the bar by Tab is covered by another test.
        bar->setFocus(Qt::TabFocusReason);
        struct Step {
            Qt::Key key;
            std::int32_t expected;
        };
        // Each row continues from the one before, starting at 10. Down and Right both add the
        // arrow step of 2, although the bar is horizontal. Page Down adds 5: 20 goes to 23 and not
        // to 25, and 1 goes to 6. Keys at an end, such as Right at 23, keep the position but still
        // call back.
        const Step steps[] = {
            {Qt::Key_Right, 12},    {Qt::Key_Left, 10},     {Qt::Key_Down, 12},
            {Qt::Key_Up, 10},       {Qt::Key_PageDown, 15}, {Qt::Key_PageDown, 20},
            {Qt::Key_PageDown, 23}, {Qt::Key_Right, 23},    {Qt::Key_End, 23},
            {Qt::Key_PageUp, 18},   {Qt::Key_Home, 1},      {Qt::Key_Left, 1},
            {Qt::Key_PageUp, 1},    {Qt::Key_Up, 1},        {Qt::Key_PageDown, 6},
            {Qt::Key_End, 23},      {Qt::Key_Left, 21},     {Qt::Key_Home, 1},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "key " << step.key << " to " << step.expected);
            const std::size_t before = calls.size();
            const QRect thumb_before =
                test_support::scroll_bar_part(bar, QStyle::SC_ScrollBarSlider);
            // Kept from before the key, to know whether this step is one that moves the thumb or
            // one that stops at an end.
            const std::int32_t position_before = find_record(dialog, 50)->position;
            press(window, step.key);
            ASSERT_EQ(calls.size(), before + 1) << "one callback per key";
            EXPECT_EQ(calls.back().id, 50);
            EXPECT_EQ(calls.back().kind, callback_scrolled);
            EXPECT_EQ(calls.back().position, step.expected) << "in place during the callback";
            EXPECT_EQ(bar->value(), step.expected);
            EXPECT_EQ(find_record(dialog, 50)->position, step.expected);
            const QRect thumb = test_support::scroll_bar_part(bar, QStyle::SC_ScrollBarSlider);
            // Compares two truths: the thumb's rectangle is unchanged exactly when the position
            // is. That catches a thumb that stays behind as well as one that moves without cause.
            EXPECT_EQ(thumb == thumb_before, step.expected == position_before)
                << "the thumb moves with the position";
            EXPECT_EQ(focused_control(), "50");
        }
    });
}

// Whatever has the focus, by key or by click, shows that it has it: the focused control looks
// different from the same control without the focus.
TEST_F(DialogServices, TheFocusedControlAlwaysShowsItsFocus) {
    struct Focusing {
        std::int32_t template_id;
        int id;
        Qt::FocusReason reason;
        int elsewhere; // the control that has the focus before
    };
    // Push buttons, radio buttons, the scroll bar and the default button, reached by different
    // focus reasons, so that the mark does not depend on how the focus came.
    const Focusing focusings[] = {
        {layout_template_id, 10, Qt::TabFocusReason, 11},
        {layout_template_id, 11, Qt::MouseFocusReason, 10},
        {layout_template_id, 21, Qt::TabFocusReason, 10},
        {layout_template_id, 22, Qt::OtherFocusReason, 10},
        {layout_template_id, 32, Qt::MouseFocusReason, 10},
        {layout_template_id, 50, Qt::TabFocusReason, 10},
        {default_template_id, 12, Qt::TabFocusReason, 13}, // the default button
        {default_template_id, 13, Qt::MouseFocusReason, 12},
    };
    for (const Focusing& focusing : focusings) {
        SCOPED_TRACE(testing::Message() << "control " << focusing.id);
        DialogRecord dialog{};
        ASSERT_TRUE(dialog_init(focusing.template_id, dialog));
        // Gives the scroll bar a thumb in the middle of its range. The default template has no
        // control 50; there the two calls are refused, and their results are not looked at.
        dialog_set_int(dialog, 50, 23, PROP_RANGE_MAX);
        dialog_set_int(dialog, 50, 12, PROP_POSITION);
        run_with(dialog, [&](QWidget* window) {
            activate(window);
            QWidget* widget = control<QWidget>(window, focusing.id);
            QWidget* elsewhere = control<QWidget>(window, focusing.elsewhere);
            ASSERT_TRUE(widget != nullptr && elsewhere != nullptr);
            // The focus goes to another control first, because the dialog may open with it on the
            // very control whose unfocused picture is needed.
            elsewhere->setFocus(Qt::MouseFocusReason);
            // A click takes away the marks that a style shows only after a key.
            window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            ASSERT_FALSE(widget->hasFocus());
            const QImage without = widget->grab().toImage();
            widget->setFocus(focusing.reason);
            // Cleared a second time, because Qt sets the attribute again when the focus comes by a
            // Tab reason. Both pictures are thus taken under the same conditions and differ by the
            // focus alone.
            window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            ASSERT_TRUE(widget->hasFocus());
            EXPECT_NE(widget->grab().toImage(), without) << "the focus is invisible";
        });
    }
}

// Alt+Enter is the frame's full-screen key: in a dialog it presses no button, not even the default
// one that has the focus. Enter without Alt still does.
TEST_F(DialogServices, AltEnterPressesNoButton) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(default_template_id, dialog));
    // Either button would betray a press: 12 has no callback and would close the dialog, while 13
    // would leave an entry in the list.
    dialog_set_callback(dialog, 13, record_call);
    const std::int32_t result = run_with(dialog, [&](QWidget* window) {
        activate(window);
        struct Press {
            QWidget* receiver; // null: the window, which hands the key to its focused control
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        // Return and the number pad's Enter through the window handle, and Return straight to the
        // dialog widget, which passes by the focused control.
        const Press presses[] = {
            {nullptr, Qt::Key_Return, Qt::AltModifier},
            {nullptr, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier},
            {window, Qt::Key_Return, Qt::AltModifier},
        };
        for (int focused : {12, 13}) {
            for (const Press& alt_enter : presses) {
                // Set again for each key, so that a key that moved the focus cannot spoil the next
                // case.
                control<QWidget>(window, focused)->setFocus(Qt::TabFocusReason);
                if (alt_enter.receiver == nullptr)
                    press(window, alt_enter.key, alt_enter.modifiers);
                else
                    QTest::keyClick(alt_enter.receiver, alt_enter.key, alt_enter.modifiers);
                // Fatal, because once the dialog has closed the remaining keys would have nothing
                // to act on.
                ASSERT_NE(dialog.window, nullptr)
                    << "closed by key " << alt_enter.key << " with the focus on " << focused;
                EXPECT_TRUE(calls.empty()) << "pressed " << focused;
            }
        }
        EXPECT_TRUE(window->isVisible());
        // The counter-check: plain Return does press a button, so the silence before it was due to
        // Alt. The focus is on 13 at this point, yet the default button 12 is the one pressed.
        press(window, Qt::Key_Return);
        EXPECT_EQ(dialog.window, nullptr) << "Enter pressed the default button";
    });
    EXPECT_EQ(result, 12);
}

TEST_F(DialogServices, WindowFlagsFollowTheTemplate) {
    struct Style {
        std::int32_t template_id;
        bool title_bar;
        bool close_box;
    };
    // The five templates cover a title bar with and without a close box, and dialogs with neither.
    for (Style style :
         {Style{layout_template_id, true, false}, Style{default_template_id, false, false},
          Style{video_memory_template_id, false, false}, Style{parameters_template_id, true, false},
          Style{close_box_template_id, true, true}}) {
        DialogRecord dialog{};
        ASSERT_TRUE(dialog_init(style.template_id, dialog));
        run_with(dialog, [&](QWidget* window) {
            const Qt::WindowFlags flags = window->windowFlags();
            EXPECT_EQ(flags.testFlag(Qt::WindowTitleHint), style.title_bar) << style.template_id;
            EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), style.close_box)
                << style.template_id;
            EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
            EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
            EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
            // Asked of each template, including the one with a close box, so the box does not make
            // the dialog closable by itself.
            window->close();
            QCoreApplication::sendPostedEvents(); // a close that it queued would happen here
            EXPECT_TRUE(window->isVisible()) << "closing by the window manager does nothing";
        });
    }
}

TEST_F(DialogServices, GeometryInDialogUnits) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(video_memory_template_id, dialog));
    run_with(dialog, [&](QWidget* window) {
        EXPECT_EQ(window->font().family(), "DejaVu Sans");
        EXPECT_EQ(window->font().pointSize(), 8);
        // 186 by 126 is the size of the video memory template in dialog units. The helper turns
        // units into pixels, so the test holds no pixel numbers that would change with the font.
        EXPECT_EQ(window->size(), test_support::dialog_units_in_pixels({0, 0, 186, 126}).size());
        // The resolution text stands at 10, 110 and measures 165 by 9 units.
        QWidget* line = test_support::dialog_control(window, resolution_text);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(test_support::place_in_dialog(window, line),
                  test_support::dialog_units_in_pixels({10, 110, 165, 9}));
        // Centred on the screen, frame and all.
        const QRect screen = window->screen()->availableGeometry();
        // One pixel of difference is allowed, because the centre of a rectangle with an even width
        // or height has to be rounded to a whole pixel.
        EXPECT_LE(std::abs(window->frameGeometry().center().x() - screen.center().x()), 1);
        EXPECT_LE(std::abs(window->frameGeometry().center().y() - screen.center().y()), 1);
    });
}

// Rows of the image that hold text ink, darker than the dialog face.
std::vector<int> ink_rows(const QImage& image) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 100) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

TEST_F(DialogServices, UntitledDialogsDrawTheirOwnFrame) {
    struct Look {
        std::int32_t template_id;
        bool framed;
        const char* title_shown;
    };
    for (Look look :
         {Look{video_memory_template_id, true, " "}, Look{layout_template_id, false, "Layout"},
          Look{parameters_template_id, false, " "}}) {
        DialogRecord dialog{};
        ASSERT_TRUE(dialog_init(look.template_id, dialog));
        run_with(dialog, [&](QWidget* window) {
            // An empty title stays empty on the title bar instead of the program's name.
            EXPECT_EQ(window->windowHandle()->title(), look.title_shown) << look.template_id;
            const QImage image = window->grab().toImage();
            const QColor face = window->palette().color(QPalette::Window);
            // The edges are sampled at half height, away from the corners and from the top and
            // bottom borders.
            const int middle = image.height() / 2;
            const QColor left = image.pixelColor(0, middle);
            const QColor right = image.pixelColor(image.width() - 1, middle);
            if (look.framed) {
                // A raised frame is light on the left and dark on the right. The dark side also
                // has to differ from the face, so that a plain dialog cannot pass.
                EXPECT_GT(left.lightness(), right.lightness()) << "a raised edge";
                EXPECT_NE(right, face);
            } else {
                // Dialogs with a title bar get their frame from the window system, so the face has
                // to reach both outer columns.
                EXPECT_EQ(left, face) << look.template_id;
                EXPECT_EQ(right, face) << look.template_id;
            }
        });
    }
}

TEST_F(DialogServices, SunkenTextIsNotCut) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(video_memory_template_id, dialog));
    dialog_set_text(dialog, resolution_text, u"разрешение 1600 на 1200");
    run_with(dialog, [&](QWidget* window) {
        QLabel* line = control<QLabel>(window, resolution_text);
        ASSERT_NE(line, nullptr);
        // The same text in a box of room enough shows how many rows of ink it has.
        QLabel roomy(line->text());
        roomy.setFont(line->font());
        // Same width, so the text breaks into lines as it does in the dialog, but three times the
        // height, so that nothing is cut off above or below.
        roomy.resize(line->width(), line->height() * 3);
        const std::vector<int> whole = ink_rows(roomy.grab().toImage());
        // Only the part inside the frame is examined, because dark frame lines would otherwise
        // count as rows of text.
        QImage inside = line->grab().toImage().copy(line->contentsRect());
        const std::vector<int> shown = ink_rows(inside);
        ASSERT_FALSE(whole.empty());
        // The number of rows is compared and not their positions, since the text stands at a
        // different height in the taller label.
        EXPECT_EQ(shown.size(), whole.size()) << "rows of the text lost in the box";
    });
}

TEST_F(DialogServices, GroupBoxFrameRunsThroughItsCaption) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(video_memory_template_id, dialog));
    dialog_set_text(dialog, memory_group_box, u"Сколько у вас видеопамяти?");
    run_with(dialog, [&](QWidget* window) {
        QGroupBox* box = control<QGroupBox>(window, memory_group_box);
        ASSERT_NE(box, nullptr);
        const QImage image = box->grab().toImage();
        const QColor face = box->palette().color(QPalette::Window);
        // The top line, found at the left edge, beside the caption.
        int top_line = -1;
        // Goes down the column at x = 4 and stops at the first pixel that is not the face colour.
        // If there is none, the value stays -1 and the comparison below fails.
        for (int y = 0; y < image.height() && top_line < 0; ++y) {
            if (image.pixelColor(4, y) != face)
                top_line = y;
        }
        // Half the height of the caption's font: the frame line has to run through the middle of
        // the caption and not above or below it.
        const int caption_middle = QFontMetrics(box->font()).height() / 2;
        EXPECT_EQ(top_line, caption_middle);
        // Across the caption the line gives way to the text.
        const std::vector<int> caption =
            ink_rows(image.copy(image.width() / 2 - 20, 0, 40, image.height()));
        ASSERT_FALSE(caption.empty());
        // The strip examined is 40 pixels wide around the centre, where the caption stands. Ink
        // above the line shows that the text itself was found there and not just the line.
        EXPECT_LT(caption.front(), caption_middle) << "the caption's ink rises above the line";
        QWidget* first = test_support::dialog_control(window, size_512_kb_button);
        ASSERT_NE(first, nullptr);
        // Both positions are in the dialog's coordinates, so their difference is the button's
        // distance from the top of the box, comparable with the line found in the box's picture.
        EXPECT_GT(first->y() - box->y(), top_line) << "the first button sits below the line";
    });
}

// A callback that ends the dialog and then goes on, as the program's button callbacks do.
bool callback_finished = false;

// The return value has to be set before the exit, as it is what the run hands back. The flag goes
// up last, after the pause and the release, so it tells whether the whole callback has run.
void exit_then_finish(DialogRecord& dialog, std::int32_t, std::int32_t) {
    callback_finished = false;
    dialog_set_return(dialog, 42);
    dialog_exit(dialog);
    // The pause gives a run that does not wait for the callback time to return early, which the
    // flag would then reveal.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    dialog_release(dialog);
    callback_finished = true;
}

TEST_F(DialogServices, RunReturnsOnlyAfterTheClosingCallback) {
    // The run is tried from the window thread itself and from another one, because the waiting
    // differs: in the first case the callback runs inside the run, in the second on a different
    // thread.
    for (bool from_program_thread : {false, true}) {
        DialogRecord dialog{};
        ASSERT_TRUE(dialog_init(layout_template_id, dialog));
        dialog_set_callback(dialog, 11, exit_then_finish);
        start_driver(dialog, [](QWidget* window) {
            QTest::mouseClick(control<QPushButton>(window, 11), Qt::LeftButton);
        });
        std::int32_t result = 0;
        bool finished_at_return = false;
        auto run = [&] {
            result = dialog_run_modal(dialog);
            // Read straight after the run returns. Looking at the flag later, in the test body,
            // could hide an early return.
            finished_at_return = callback_finished;
        };
        if (from_program_thread)
            test_support::run_on_program_thread(run);
        else
            run();
        EXPECT_EQ(result, 42) << from_program_thread;
        EXPECT_TRUE(finished_at_return) << from_program_thread;
        // The release in the callback was made on this record and has to be visible here, after
        // the run.
        EXPECT_EQ(dialog.control_count, 0);
    }
}

TEST_F(DialogServices, RunFromAnotherThreadCallsBackOnTheWindowThread) {
    DialogRecord dialog{};
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
    dialog_set_callback(dialog, 21, record_call);
    // The driver is set up on the window thread before the run starts elsewhere. Its first click
    // fires the callback under test, and its second ends the dialog through button 10, which has
    // none.
    start_driver(dialog, [](QWidget* window) {
        click_radio(window, 21);
        QTest::mouseClick(control<QPushButton>(window, 10), Qt::LeftButton);
    });
    std::int32_t result = 0;
    std::thread::id runner;
    test_support::run_on_program_thread([&] {
        runner = std::this_thread::get_id();
        result = dialog_run_modal(dialog);
    });
    // Makes sure that the run really came from another thread; otherwise the check of the
    // callback's thread would say nothing.
    EXPECT_NE(runner, std::this_thread::get_id());
    EXPECT_EQ(result, 10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].on_window_thread);
    // The states have come back into the record that the other thread ran with, and are read here
    // once that run has returned.
    EXPECT_EQ(radio_states(dialog, {21, 22, 23}), (std::vector<int>{1, 0, 0}));
}

} // namespace

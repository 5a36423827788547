// The fixture of every dialog test, and the dialogs of templates of the tests' own that the tests
// of the dialog services build. This is the place to start a test of a dialog:
//
//   - A test of the dialog services runs a dialog of the tests' templates in DialogTest: `dialog`
//     holds the layout template, and run() shows it with a script that acts on it as a user
//     would; callbacks set to record_call note their calls in `calls`.
//
//       TEST_F(DialogRun, AClickOnARadioButtonCallsBack) {
//           dialog_set_callback(dialog, 21, record_call);
//           run([](QWidget* window) { click(window, 21); });
//           EXPECT_EQ(calls.size(), 1u);
//       }
//
//   - A test of one of the program's dialogs derives a fixture from DialogTest whose run() runs
//     the dialog as the program does, with act_on_next_modal and the button that leaves it:
//
//       class InfoDialog : public DialogTest {
//       protected:
//           void run(const Script& script) {
//               act_on_next_modal(script, click_on(info_close_button));
//               run_info_dialog(0);
//           }
//       };
//
// The script reads and acts on the shown dialog with dialogs.h: control, shown_text, is_checked,
// click, press, expect_layout.
#pragma once

#include "dialogs/dialog_templates.h"
#include "platform/dialog_services.h"
#include "tests/harness/dialogs.h"
#include "tests/harness/modal_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace harness {

using enum ControlKind;

// The size buttons of the video memory template, in its order.
constexpr int size_buttons[] = {size_512_kb_button, size_1_mb_button, size_2_mb_button,
                                size_4_mb_button, size_8_mb_button};

// A template of every control kind, with two radio groups, a group box over one of them and
// three tab stops (10, 11 and 32).
constexpr std::int32_t layout_template_id = 9001;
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
constexpr ControlTemplate default_controls[] = {
    {12, push_button, style_tab_stop | style_default_button, 10, 10, 40, 14, u"Default"},
    {13, push_button, style_tab_stop, 60, 10, 40, 14, u"Other"},
};
constexpr DialogTemplate default_template = {
    default_template_id, 110, 40, dialog_modal_frame | dialog_centred, u"", u"DejaVu Sans", 8,
    default_controls};

// A title bar with a close box.
constexpr std::int32_t close_box_template_id = 9003;
constexpr DialogTemplate close_box_template = {close_box_template_id,
                                               110,
                                               40,
                                               dialog_title_bar | dialog_close_box |
                                                   dialog_modal_frame,
                                               u"Closable",
                                               u"DejaVu Sans",
                                               8,
                                               default_controls};

// For a screen reader: two texts alike with an ampersand, the first of them the label of the
// scroll bar, and a radio button that no group box frames.
constexpr std::int32_t reading_template_id = 9004;
constexpr ControlTemplate reading_controls[] = {
    {70, text, style_group_start | style_align_left, 10, 10, 60, 8, u"Fo&lds", 0, 72},
    {71, text, style_group_start | style_align_left, 10, 30, 60, 8, u"Fo&lds"},
    {72, horizontal_scroll_bar, 0, 80, 10, 65, 10, u""},
    {73, auto_radio_button, style_group_start, 80, 30, 50, 10, u"Alone"},
};
constexpr DialogTemplate reading_template = {
    reading_template_id, 160, 50, dialog_modal_frame | dialog_centred, u"", u"DejaVu Sans", 8,
    reading_controls};

// What the callbacks saw: the control, the kind, the position in the record at that moment.
struct Call {
    std::int32_t id;
    std::int32_t kind;
    std::int32_t position;
    bool on_window_thread;
};
extern std::vector<Call> calls;

// Whether record_call ends the dialog and releases its record.
extern bool exit_in_callback;

// A callback that records its call in calls.
void record_call(DialogRecord& dialog, std::int32_t control_id, std::int32_t callback_kind);

// Every dialog test: the tests' templates served beside the program's, no call recorded, and
// `dialog` holding the layout template; a test of another template loads it over it.
class DialogTest : public testing::Test {
protected:
    void SetUp() override;

    // Shows `dialog` modally on this thread, the window thread, with the script acting on it once
    // it shows; a dialog that the script leaves open (a failed check, or on purpose) is ended with
    // dialog_exit, so that no test is left waiting. Returns the run's result.
    std::int32_t run(const Script& script);

    DialogRecord dialog{};
};

// A closer for act_on_next_modal: ends the record's dialog as the program ends it, with
// dialog_exit.
Script exit_dialog(DialogRecord& dialog);

// The record of the control of the id, null if it has none; and the checked states (1 or 0) of
// the controls in the record.
const ControlRecord* record_of(const DialogRecord& dialog, int id);
std::vector<int> radio_states(const DialogRecord& dialog, std::initializer_list<int> ids);

} // namespace harness

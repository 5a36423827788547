// The dialogs that the tests of the dialog services build and run: templates of the tests' own,
// served beside the program's, callbacks that record their calls, and a modal run with a script
// that acts on the shown dialog as a user would.
#pragma once

#include "dialogs/dialog_templates.h"
#include "platform/dialog_services.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class QWidget;

namespace test_dialogs {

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

// Serves the tests' templates beside the program's, and starts each test with no calls recorded.
class DialogServices : public testing::Test {
protected:
    void SetUp() override;
};

// Has the script act on the dialog once it is shown. A dialog that the script leaves open is
// closed, so that no test is left waiting.
void start_driver(DialogRecord& dialog, const std::function<void(QWidget*)>& script);

// Runs the dialog on this thread, the window thread, with the script acting on it.
std::int32_t run_with(DialogRecord& dialog, const std::function<void(QWidget*)>& script);

// The widget of the control, which must be one of the kind.
template <class Widget>
Widget* control(QWidget* dialog, int id) {
    auto* widget = qobject_cast<Widget*>(test_support::dialog_control(dialog, id));
    EXPECT_NE(widget, nullptr) << "control " << id;
    return widget;
}

QString qt_text(text_view text);

// A click as the window system delivers it: at a point of the dialog's window, so that whatever
// widget is on top there takes it.
void click_in_window(QWidget* dialog, QWidget* target, QPoint point);

// The middle of a radio button's round indicator, in the button's own pixels.
QPoint radio_indicator(QAbstractButton* button);

// Clicks the radio button's indicator as the window system would.
void click_radio(QWidget* dialog, int id);

// The checked states of the controls in the record, and in the shown dialog's widgets.
std::vector<int> radio_states(const DialogRecord& dialog, std::initializer_list<int> ids);
std::vector<int> widget_states(QWidget* dialog, std::initializer_list<int> ids);

const ControlRecord* find_record(const DialogRecord& dialog, int id);

} // namespace test_dialogs

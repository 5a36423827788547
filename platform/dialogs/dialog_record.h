// The dialog record's side of the dialog services, for the template dialog and the tests: template
// and bitmap look-up, the record rules that the widgets follow, and the window that a record
// reaches while its dialog is shown. No Qt type appears here; the program never includes it.
#pragma once

#include "platform/dialog_services.h"

namespace platform {

// The shown dialog as its record reaches it. The template dialog implements it; the record calls
// it on the window thread only, and only while the record names it as its window.
class DialogWindow {
public:
    // Shows the record's values in the control, without firing its callback.
    virtual void show_control(int index) = 0;
    // Copies what the user left in the controls into the record.
    virtual void read_back() = 0;
    // Hides the dialog; its run ends once the window thread is back in its loop.
    virtual void close_from_program() = 0;

protected:
    ~DialogWindow() = default;
};

// The program's template of that id, or null.
const DialogTemplate* find_template(std::int32_t template_id);

// The program's bitmap of that id, or null.
const BinaryResource* find_bitmap(std::int32_t bitmap_id);

// A scroll bar's lowest position, whatever its range.
constexpr std::int32_t scroll_minimum = 1;

// The position kept inside the bar's range, 1 through its maximum.
std::int32_t clamp_scroll_position(const ControlRecord& bar, std::int32_t position);

// Whether the control is a radio button of the group.
bool in_radio_group(const ControlRecord& control, std::int32_t group);

// The index of the group's first radio button, or -1.
int first_of_radio_group(const DialogRecord& dialog, std::int32_t group);

// Checking a radio button unchecks the rest of its group; unchecking one checks the group's first
// button instead, so that the program never leaves a group without a choice.
void set_radio_state(DialogRecord& dialog, int index, bool checked);

// On the window thread: shows a change of the control in the record's window, if it has one. A
// radio button's change shows in its whole group.
void show_changed_control(DialogRecord& dialog, int index);

} // namespace platform

// The dialog record's side of the dialog services, for the template dialog and the tests: template
// and bitmap look-up, the record rules that the widgets follow, and the window that a record
// reaches while its dialog is shown. No Qt type appears here; the program never includes it.
#pragma once

#include "platform/dialog_services.h"

#include <vector>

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

// Checking a radio button unchecks the rest of its group; unchecking one checks the group's first
// button instead, so that the program never leaves a group without a choice.
void set_radio_state(DialogRecord& dialog, int index, bool checked);

// The keyboard's way round a dialog, worked out from the record and its template alone. Tab goes
// round the template's tab stops in template order, and besides them every scroll bar and every
// radio group, which the templates' groups and tab stops would otherwise leave out of reach; a
// radio group is one stop, at its first button.
std::vector<int> tab_stops(const DialogRecord& dialog, const DialogTemplate& layout);

// The stop after (or before) the control at the index, round the stops; a radio button stands
// for its group, and -1 (no control) for the place before the first stop.
int next_tab_stop(const DialogRecord& dialog, const std::vector<int>& stops, int from,
                  bool forward);

// Where Tab lands for a stop: a radio group's checked button; with none checked, the button that
// the template makes a tab stop, or else the first.
int tab_landing(const DialogRecord& dialog, const DialogTemplate& layout, int stop);

// The next (or previous) push or radio button of the control's group, round the group, where the
// arrow keys go; -1 when the group has no other.
int next_button_in_group(const DialogRecord& dialog, int from, bool forward);

// On the window thread: shows a change of the control in the record's window, if it has one. A
// radio button's change shows in its whole group.
void show_changed_control(DialogRecord& dialog, int index);

} // namespace platform

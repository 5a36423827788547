// The dialog record: templates loaded into records, the controls' labels, values and callbacks, and
// the rules they follow (radio groups, scroll ranges). A shown dialog is reached only through its
// DialogWindow.
#include "platform/dialogs/dialog_record.h"

#include "platform/test_access.h"
#include "platform/threads.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <span>
#include <vector>

namespace {

// Fills a dialog record from a template, then lets the program change, read, show and end it
// through control ids. The operations on a control turn its id into an index, check its kind
// against two constant tables, and write to the record before any widget is refreshed. A null
// window pointer in the record means that the dialog is not shown; work on a shown one is passed
// to the window thread. A refused operation returns false before it has written anything.
constexpr std::int32_t default_range_max = 100;
constexpr std::int32_t default_arrow_step = 1;
constexpr std::int32_t default_page_step = 10;

// ---------------------------------------------------------------------------------------------
// What each kind of control keeps: whether it has a label, and the event its callback answers.

struct KindRules {
    ControlKind kind;
    bool has_label;
    std::int32_t main_event; // 0 for a control without events
};

constexpr KindRules kind_rules[] = {
    {ControlKind::push_button, true, callback_clicked},
    {ControlKind::text, true, 0},
    {ControlKind::group_box, true, 0},
    {ControlKind::auto_radio_button, true, callback_clicked},
    {ControlKind::horizontal_scroll_bar, false, callback_scrolled},
    {ControlKind::picture, false, 0},
};

// Row n must describe the kind whose value is n, because rules_of indexes the table without
// searching. The size test catches rows missing at the end, which the loop can't notice; it counts
// on picture being the last kind.
constexpr bool in_kind_order(std::span<const KindRules> rows) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (static_cast<std::size_t>(rows[row].kind) != row)
            return false;
    }
    return rows.size() == static_cast<std::size_t>(ControlKind::picture) + 1;
}
static_assert(in_kind_order(kind_rules), "one row per control kind, in the kinds' order");

const KindRules& rules_of(ControlKind kind) {
    return kind_rules[static_cast<std::size_t>(kind)];
}

// ---------------------------------------------------------------------------------------------
// The numbers a control keeps, by property: the kind of control that has it, where the record
// keeps it and the lowest value it takes.

struct NumberProperty {
    std::int32_t property;
    // Part of the lookup key: a property is found only on the kind named here.
    ControlKind kind;
    // A pointer to the field, so that one setter and one getter serve all the rows.
    std::int32_t ControlRecord::*member;
    // Smaller values are raised to this, not refused.
    std::int32_t lowest;
};

constexpr NumberProperty number_properties[] = {
    {PROP_STATE, ControlKind::auto_radio_button, &ControlRecord::checked, 0},
    {PROP_RANGE_MAX, ControlKind::horizontal_scroll_bar, &ControlRecord::range_max,
     platform::scroll_minimum},
    {PROP_POSITION, ControlKind::horizontal_scroll_bar, &ControlRecord::position,
     platform::scroll_minimum},
    {PROP_PAGE_STEP, ControlKind::horizontal_scroll_bar, &ControlRecord::page_step, 1},
    {PROP_ARROW_STEP, ControlKind::horizontal_scroll_bar, &ControlRecord::arrow_step, 1},
};

// Returns null when the kind lacks the property, as for PROP_POSITION on a push button.
const NumberProperty* find_property(ControlKind kind, std::int32_t property) {
    const auto* found = std::find_if(
        std::begin(number_properties), std::end(number_properties),
        [&](const NumberProperty& row) { return row.kind == kind && row.property == property; });
    return found == std::end(number_properties) ? nullptr : found;
}

// ---------------------------------------------------------------------------------------------
// Templates and controls.

// The resources that the dialogs are built from: the program's own. Tests of the dialogs serve
// resources of their own instead (platform/test_access.h).
const ProgramResources* served_resources = &program_resources;

// Returns the first match, so of two controls with the same id the later one can't be reached by
// id; -1 when there is none.
int control_index(const DialogRecord& dialog, std::int32_t control_id) {
    for (int index = 0; index < dialog.control_count; ++index) {
        if (dialog.controls[index].id == control_id)
            return index;
    }
    return -1;
}

// Text beyond the capacity is cut off. No terminator is written and older characters may remain
// after the new ones, so readers must go by label_length.
void store_label(ControlRecord& control, text_view text) {
    const int length = std::min(static_cast<int>(text.size()), control_label_capacity);
    std::copy_n(text.begin(), length, control.label);
    control.label_length = length;
}

// Every kind gets the scroll defaults, though only a scroll bar's properties reach them.
ControlRecord control_from_template(const ControlTemplate& source, std::int32_t group) {
    ControlRecord control{};
    control.id = source.id;
    control.kind = source.kind;
    control.group = group;
    store_label(control, source.text);
    control.range_max = default_range_max;
    control.arrow_step = default_arrow_step;
    control.page_step = default_page_step;
    return control;
}

// Shows the record's values in a shown dialog; the program's own changes fire no callback.
void refresh_control(DialogRecord& dialog, int index) {
    if (dialog.window == nullptr)
        return;
    // The window is tested again on its own thread, as the dialog may close between the test above
    // and this call. The lambda refers to this function's parameters, so it must run before the
    // function returns.
    platform::call_on_window_thread([&] { platform::show_changed_control(dialog, index); });
}

} // namespace

namespace platform {

// For tests (platform/test_access.h).
void serve_dialog_resources(const ProgramResources& resources) {
    // Only the address is kept: the resources must outlive their use by the dialogs.
    served_resources = &resources;
}

const DialogTemplate* find_template(std::int32_t template_id) {
    for (const DialogTemplate* candidate : served_resources->dialog_templates) {
        if (candidate->id == template_id)
            return candidate;
    }
    return nullptr;
}

const BinaryResource* find_bitmap(std::int32_t bitmap_id) {
    for (const BinaryResource& bitmap : served_resources->bitmaps) {
        if (bitmap.id == bitmap_id)
            return &bitmap;
    }
    return nullptr;
}

// The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
// doesn't allow. With a range_max of 100, position 130 becomes 100.
std::int32_t clamp_scroll_position(const ControlRecord& bar, std::int32_t position) {
    return std::clamp(position, scroll_minimum, std::max(bar.range_max, scroll_minimum));
}

// The kind is tested too, because the template's groups number all controls, push buttons and
// texts included.
bool in_radio_group(const ControlRecord& control, std::int32_t group) {
    return control.kind == ControlKind::auto_radio_button && control.group == group;
}

int first_of_radio_group(const DialogRecord& dialog, std::int32_t group) {
    for (int index = 0; index < dialog.control_count; ++index) {
        if (in_radio_group(dialog.controls[index], group))
            return index;
    }
    return -1;
}

// Keeps exactly one button of the group checked: unchecking any of them checks the group's first.
// With radio buttons at indices 3, 4 and 5, unchecking 4 checks 3, and unchecking 3 leaves it
// checked. The index must be a radio button's, or a checked call would clear the whole group.
void set_radio_state(DialogRecord& dialog, int index, bool checked) {
    const std::int32_t group = dialog.controls[index].group;
    const int chosen = checked ? index : first_of_radio_group(dialog, group);
    for (int member = 0; member < dialog.control_count; ++member) {
        ControlRecord& control = dialog.controls[member];
        if (in_radio_group(control, group))
            control.checked = member == chosen ? 1 : 0;
    }
}

void show_changed_control(DialogRecord& dialog, int index) {
    DialogWindow* window = dialog.window;
    if (window == nullptr)
        return;
    const ControlRecord& changed = dialog.controls[index];
    if (changed.kind != ControlKind::auto_radio_button) {
        window->show_control(index);
        return;
    }
    // Checking one radio button may have cleared another, so the whole group is shown afresh.
    for (int member = 0; member < dialog.control_count; ++member) {
        if (in_radio_group(dialog.controls[member], changed.group))
            window->show_control(member);
    }
}

} // namespace platform

// ---------------------------------------------------------------------------------------------
// Operations.

bool dialog_init(std::int32_t template_id, DialogRecord& dialog) {
    const DialogTemplate* layout = platform::find_template(template_id);
    // The window pointer is read here and not set, so a new record must arrive with it null. A
    // shown dialog is refused, which keeps its controls from being replaced under its window.
    if (layout == nullptr || dialog.window != nullptr)
        return false;
    dialog.template_id = template_id;
    dialog.return_value = 1;
    // Controls beyond the record's capacity are dropped.
    dialog.control_count = std::min<int>(layout->controls.size(), dialog_control_capacity);
    // A radio button belongs to the group that the nearest group start before it opens.
    std::int32_t group = 0;
    for (int index = 0; index < dialog.control_count; ++index) {
        const ControlTemplate& source = layout->controls[index];
        // Counted before the control is made, so the starting control belongs to the group it
        // opens. Starts at indices 0 and 3 give groups 1, 1, 1, 2; controls ahead of the first
        // start stay in group 0.
        if (source.style & style_group_start)
            ++group;
        dialog.controls[index] = control_from_template(source, group);
    }
    return true;
}

bool dialog_set_text(DialogRecord& dialog, std::int32_t control_id, text_view text,
                     std::int32_t property) {
    const int index = control_index(dialog, control_id);
    if (index < 0 || (property != PROP_DEFAULT && property != PROP_TITLE) ||
        !rules_of(dialog.controls[index].kind).has_label)
        return false;
    store_label(dialog.controls[index], text);
    refresh_control(dialog, index);
    return true;
}

bool dialog_set_int(DialogRecord& dialog, std::int32_t control_id, std::int32_t value,
                    std::int32_t property) {
    // The state has a row in the number table, but a write through it would leave the group's
    // other buttons as they were.
    if (property == PROP_STATE)
        return dialog_set_flag(dialog, control_id, value, property);
    const int index = control_index(dialog, control_id);
    if (index < 0)
        return false;
    ControlRecord& control = dialog.controls[index];
    const NumberProperty* number = find_property(control.kind, property);
    if (number == nullptr)
        return false;
    // Only scroll bar properties get this far. A page step of 0 is stored as 1. A position of 130
    // is stored as it is and cut to a maximum of 100 by the next statement, which also takes a
    // position of 70 down to 40 when the maximum is lowered to 40.
    control.*number->member = std::max(value, number->lowest);
    // The position stays inside the range: a lowered maximum takes it along.
    control.position = std::min(control.position, control.range_max);
    refresh_control(dialog, index);
    return true;
}

bool dialog_set_flag(DialogRecord& dialog, std::int32_t control_id, std::int32_t value,
                     std::int32_t property) {
    const int index = control_index(dialog, control_id);
    if (index < 0 || property != PROP_STATE ||
        dialog.controls[index].kind != ControlKind::auto_radio_button)
        return false;
    // Any value but zero counts as checked.
    platform::set_radio_state(dialog, index, value != 0);
    refresh_control(dialog, index);
    return true;
}

bool dialog_get_int(DialogRecord& dialog, std::int32_t control_id, std::int32_t& value,
                    std::int32_t property) {
    const int index = control_index(dialog, control_id);
    if (index < 0)
        return false;
    const ControlRecord& control = dialog.controls[index];
    const NumberProperty* number = find_property(control.kind, property);
    if (number == nullptr)
        return false;
    // Comes from the record, not the widget; on failure the caller's value stays untouched.
    value = control.*number->member;
    return true;
}

bool dialog_set_callback(DialogRecord& dialog, std::int32_t control_id, dialog_callback routine,
                         std::int32_t event) {
    const int index = control_index(dialog, control_id);
    // Callbacks can be set only while the dialog is not shown.
    if (index < 0 || dialog.window != nullptr)
        return false;
    ControlRecord& control = dialog.controls[index];
    const std::int32_t main_event = rules_of(control.kind).main_event;
    // A kind without events takes no callback, whatever event is named. The others accept
    // PROP_DEFAULT as another name for their one event.
    if (main_event == 0 || (event != PROP_DEFAULT && event != main_event))
        return false;
    control.callback = routine;
    return true;
}

bool dialog_set_return(DialogRecord& dialog, std::int32_t value) {
    // Has to follow dialog_init, which resets the value to 1.
    dialog.return_value = value;
    return true;
}

bool dialog_exit(DialogRecord& dialog) {
    if (dialog.window == nullptr)
        return false;
    platform::call_on_window_thread([&] {
        // Copied because the record's pointer is cleared before the window's last call; null here
        // means that the dialog closed in the meantime, which still counts as success.
        platform::DialogWindow* window = dialog.window;
        if (window == nullptr)
            return;
        // The order matters: the values are read back while the window is still open, and the
        // pointer is cleared before closing, so that code run by the close finds the dialog no
        // longer shown.
        window->read_back();
        dialog.window = nullptr;
        window->close_from_program();
    });
    return true;
}

bool dialog_release(DialogRecord& dialog) {
    if (dialog.window != nullptr)
        dialog_exit(dialog);
    // Cleared only after the exit, whose read-back still needs the controls. With a count of 0
    // every id lookup fails, so the control operations refuse until the next dialog_init; the
    // return value is kept.
    dialog.control_count = 0;
    dialog.template_id = 0;
    return true;
}

// Dialog services: modal dialogs built from templates, with the controls' labels, values and
// callbacks kept in a dialog record that the program owns. No Qt type appears here.
#pragma once

#include "platform/fixed_text.h"

#include <cstdint>
#include <span>

// ---------------------------------------------------------------------------------------------
// Templates. Positions and sizes are dialog units: a quarter of the dialog font's average
// character width across, an eighth of its character height down.

enum class ControlKind : std::uint8_t {
    push_button,
    text,
    group_box,
    auto_radio_button,
    horizontal_scroll_bar,
    picture,
};

// Control styles, combined as bits.
constexpr std::uint32_t style_group_start = 1u << 0; // opens a new control group
constexpr std::uint32_t style_tab_stop = 1u << 1;
constexpr std::uint32_t style_default_button = 1u << 2;
constexpr std::uint32_t style_align_left = 1u << 3;
constexpr std::uint32_t style_align_centre = 1u << 4;
constexpr std::uint32_t style_sunken_frame = 1u << 5;
constexpr std::uint32_t style_word_wrap = 1u << 6;
constexpr std::uint32_t style_caption_centred = 1u << 7;

// For a screen reader a control can be labelled by texts of its dialog: it is named by the
// first of them in template order, and each of them is tied to it.
constexpr std::int32_t labels_nothing = 0;

struct ControlTemplate {
    std::int32_t id; // -1 for controls the program never addresses
    ControlKind kind;
    std::uint32_t style;
    std::int16_t x, y, width, height;
    text_view text;            // template text; empty for none
    std::int32_t bitmap_id{0}; // the bitmap a picture shows
    // A text's: the id of the control that it labels, or labels_nothing.
    std::int32_t labelled_control{labels_nothing};
};

// Dialog styles, combined as bits.
constexpr std::uint32_t dialog_title_bar = 1u << 0;
constexpr std::uint32_t dialog_close_box = 1u << 1;
constexpr std::uint32_t dialog_modal_frame = 1u << 2;
constexpr std::uint32_t dialog_centred = 1u << 3;

struct DialogTemplate {
    std::int32_t id;
    std::int16_t width, height;
    std::uint32_t style;
    text_view title;
    text_view font_family; // the dialog font, at font_points
    std::int16_t font_points;
    std::span<const ControlTemplate> controls; // in template order
    // What the dialog asks, as a screen reader names it; the title shown stays as it is.
    text_view accessible_name{};
};

// ---------------------------------------------------------------------------------------------
// Resources, provided by the program: its dialog templates, bitmaps and icons, found by id or
// name. Each bitmap or icon is the bytes of a BMP or ICO file.

struct BinaryResource {
    std::int32_t id;
    text_view name;
    std::span<const unsigned char> bytes;
};

struct ProgramResources {
    std::span<const DialogTemplate* const> dialog_templates;
    std::span<const BinaryResource> bitmaps;
    std::span<const BinaryResource> icons;
};

extern const ProgramResources program_resources;

// ---------------------------------------------------------------------------------------------
// Dialog records.

constexpr int control_label_capacity = 256;
constexpr int dialog_control_capacity = 32;

struct DialogRecord;

namespace platform {
class DialogWindow; // the shown dialog, as the dialog services reach it
} // namespace platform

// A dialog callback gets the record, the control id and the callback kind.
using dialog_callback = void (*)(DialogRecord& dialog, std::int32_t control_id,
                                 std::int32_t callback_kind);

constexpr std::int32_t callback_clicked = -4;
constexpr std::int32_t callback_scrolled = -6;

struct ControlRecord {
    std::int32_t id;
    ControlKind kind;
    std::int32_t group; // controls of one group share the number
    char16_t label[control_label_capacity];
    std::int32_t label_length;
    std::int32_t checked;
    std::int32_t position;
    std::int32_t range_max;
    std::int32_t arrow_step;
    std::int32_t page_step;
    dialog_callback callback;
};

struct DialogRecord {
    std::int32_t template_id;
    platform::DialogWindow* window; // the platform's dialog window while it is shown
    std::int32_t return_value;
    std::int32_t control_count;
    ControlRecord controls[dialog_control_capacity];
};

// ---------------------------------------------------------------------------------------------
// Operations. A property left out means the label for dialog_set_text and the main event (click
// or scroll) for dialog_set_callback.

constexpr std::int32_t PROP_DEFAULT = 0;
constexpr std::int32_t PROP_TITLE = -2;
constexpr std::int32_t PROP_STATE = -5;
constexpr std::int32_t PROP_RANGE_MAX = -8;
constexpr std::int32_t PROP_POSITION = -9;
constexpr std::int32_t PROP_PAGE_STEP = -11;
constexpr std::int32_t PROP_ARROW_STEP = -12;

// Loads a template into the record: every control from its template, the return value 1. False
// when the template is missing.
bool dialog_init(std::int32_t template_id, DialogRecord& dialog);

// Labels are kept up to 256 characters and shown without their trailing blanks.
bool dialog_set_text(DialogRecord& dialog, std::int32_t control_id, text_view text,
                     std::int32_t property = PROP_DEFAULT);
bool dialog_set_int(DialogRecord& dialog, std::int32_t control_id, std::int32_t value,
                    std::int32_t property);
bool dialog_set_flag(DialogRecord& dialog, std::int32_t control_id, std::int32_t value,
                     std::int32_t property);
bool dialog_get_int(DialogRecord& dialog, std::int32_t control_id, std::int32_t& value,
                    std::int32_t property);

// Only before the dialog is shown.
bool dialog_set_callback(DialogRecord& dialog, std::int32_t control_id, dialog_callback routine,
                         std::int32_t event = PROP_DEFAULT);

bool dialog_set_return(DialogRecord& dialog, std::int32_t value);

// Shows the dialog modally, owned by the frame and centred, on the window thread whichever thread
// asks; returns the return value when it has closed, or -1 if it cannot be shown.
std::int32_t dialog_run_modal(DialogRecord& dialog);

// Reads every control back into the record and closes the dialog. No callback follows it.
bool dialog_exit(DialogRecord& dialog);

// Frees the record's control storage; the record can be initialised again.
bool dialog_release(DialogRecord& dialog);

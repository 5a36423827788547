// The program's resources: dialog templates 101, 108 and 123, bitmap 125 and the "CHILDICON" icon.
#include "dialogs/dialog_templates.h"

#include "app/display_presets.h"
#include "app/program_state.h"
#include "dialogs/embedded_pictures.h"
#include "platform/dialog_services.h"

namespace {

// program_dialog puts this family and the size below into each template, so the three dialogs
// change font together. The positions and sizes in the control tables are fixed numbers, so a
// wider or larger font has to be checked against the room each caption has.
constexpr text_view dialog_font = u"DejaVu Sans";
constexpr std::int16_t dialog_font_points = 8;

using enum ControlKind;

// Radio buttons here carry no group flag of their own. In the parameters dialog, the texts listed
// between the two type buttons and the five colour buttons bring the flag that separates the two
// sets, so the order of the entries matters as well as their positions.
constexpr std::uint32_t plain_left = style_group_start | style_align_left;
// For texts set in a sunken frame, such as the two values to the right of the scroll bars, the
// edge count and the resolution line.
constexpr std::uint32_t plain_centred_sunken =
    style_group_start | style_align_centre | style_sunken_frame;

// The marks under the ends of the two scroll bars: the ends of their ranges.
constexpr FixedText<10> smallest_fold_count_digits = right_aligned<10>(smallest_fold_count);
// The digits stand at the right of ten places, so a two-digit number has eight blanks before it;
// the control table strips these with without_leading_blanks, and the mark begins at its own x.
constexpr FixedText<10> largest_fold_count_digits = right_aligned<10>(largest_fold_count);
// This mark starts at x 87, just inside the left end of the edge length bar at 84, and at y 46,
// one unit below the bar's bottom edge (35 + 10 = 45).
constexpr FixedText<10> smallest_edge_length_digits = right_aligned<10>(smallest_edge_length);
// This mark ends where the bar does: 140 + 9 = 149 = 84 + 65. A longer number has to fit in those
// 9 units.
constexpr FixedText<10> largest_edge_length_digits = right_aligned<10>(largest_edge_length);

// A text shows no bitmap; the texts that label a control say which, for a screen reader.
constexpr std::int32_t no_bitmap = 0;

// Build parameters.
constexpr ControlTemplate parameters_controls[] = {
    {build_button, push_button, style_tab_stop, 13, 136, 50, 14, u"Start"},
    {fold_count_caption, text, plain_left, 13, 11, 67, 8, u"Number of iterations", no_bitmap,
     fold_count_bar},
    {edge_count_label, text, plain_centred_sunken, 13, 153, 168, 10, u"error text"},
    {edge_length_caption, text, plain_left, 13, 35, 67, 8, u"Vector length", no_bitmap,
     edge_length_bar},
    {edge_length_label, text, plain_centred_sunken, 164, 35, 18, 10, u"vecl"},
    {one_way_button, auto_radio_button, 0, 17, 67, 65, 10, u"New"},
    {alternating_button, auto_radio_button, 0, 17, 81, 65, 10, u"Old"},
    {turns_group, group_box, style_caption_centred, 8, 58, 90, 37, u"Type"},
    {unaddressed_control, text, plain_left, 140, 46, 9, 8,
     without_leading_blanks(largest_edge_length_digits), no_bitmap, edge_length_bar},
    {unaddressed_control, text, plain_left, 87, 46, 8, 8,
     without_leading_blanks(smallest_edge_length_digits), no_bitmap, edge_length_bar},
    {edge_length_bar, horizontal_scroll_bar, 0, 84, 35, 65, 10, u""},
    {fold_count_bar, horizontal_scroll_bar, 0, 84, 11, 65, 10, u""},
    {unaddressed_control, text, plain_left, 87, 22, 8, 8,
     without_leading_blanks(smallest_fold_count_digits), no_bitmap, fold_count_bar},
    {unaddressed_control, text, plain_left, 140, 23, 8, 8,
     without_leading_blanks(largest_fold_count_digits), no_bitmap, fold_count_bar},
    {cancel_button, push_button, style_tab_stop, 130, 136, 50, 14, u"Cancel"},
    {fold_count_label, text, plain_centred_sunken, 164, 11, 18, 10, u"step"},
    {colour_group, group_box, style_caption_centred, 103, 58, 85, 72, u"Color"},
    {bars_frame, group_box, 0, 8, 0, 180, 57, u""},
    {white_button, auto_radio_button, 0, 115, 66, 62, 10, u"Color 1"},
    {green_button, auto_radio_button, 0, 115, 79, 62, 10, u"Color 2"},
    {pink_button, auto_radio_button, 0, 115, 92, 62, 10, u"Color 3"},
    {blue_button, auto_radio_button, 0, 115, 105, 62, 10, u"Color 4"},
    {multicolour_button, auto_radio_button, 0, 115, 118, 62, 10, u"Color 5"},
    {unaddressed_control, picture, 0, 12, 102, 81, 22, u"", parameters_bitmap_id},
};

// Info.
constexpr ControlTemplate info_controls[] = {
    {info_close_button, push_button, style_tab_stop | style_default_button, 95, 67, 85, 14,
     u"Click"},
    {construction_label, text, plain_left | style_word_wrap, 11, 7, 261, 24, u"Info"},
    {unaddressed_control, group_box, 0, 3, 0, 276, 60, u""},
    {program_label, text, plain_left | style_word_wrap, 11, 31, 261, 24, u"Info"},
};

// Video memory. The size buttons are the answers of the display presets.
constexpr ControlTemplate video_memory_controls[] = {
    {next_button, push_button, style_tab_stop | style_default_button, 57, 91, 70, 14, u"OK"},
    {size_512_kb_button, auto_radio_button, 0, 73, 20, 39, 10, display_presets[1].memory},
    {size_1_mb_button, auto_radio_button, 0, 73, 32, 39, 10, display_presets[2].memory},
    {size_2_mb_button, auto_radio_button, 0, 73, 44, 39, 10, display_presets[3].memory},
    {size_4_mb_button, auto_radio_button, 0, 73, 56, 39, 10, display_presets[4].memory},
    {size_8_mb_button, auto_radio_button, 0, 73, 68, 39, 10, display_presets[5].memory},
    {memory_group_box, group_box, style_caption_centred, 10, 8, 165, 77, u"Video memory"},
    {resolution_text, text, plain_centred_sunken, 10, 110, 165, 9, u"resolution"},
};

// The flags are separate from the title text: program_dialog leaves the title empty even for
// dialogs that have this bar.
constexpr std::uint32_t titled_dialog = dialog_title_bar | dialog_modal_frame | dialog_centred;
constexpr std::uint32_t untitled_dialog = dialog_modal_frame | dialog_centred;

// Each dialog has an empty title and the dialog font; a screen reader names it by what it asks.
constexpr DialogTemplate program_dialog(std::int32_t id, std::int16_t width, std::int16_t height,
                                        std::uint32_t style,
                                        std::span<const ControlTemplate> controls,
                                        text_view accessible_name) {
    // Designated initialisers must follow the order in which DialogTemplate declares its members.
    // The span takes its length from the array passed in, so a control added to a table needs no
    // count changed here, but it refers to that array without copying it, which is why the tables
    // have static storage.
    return {.id = id,
            .width = width,
            .height = height,
            .style = style,
            .title = u"",
            .font_family = dialog_font,
            .font_points = dialog_font_points,
            .controls = controls,
            .accessible_name = accessible_name};
}

// The controls reach x 188 (103 + 85) and y 163 (153 + 10), so 195 x 167 leaves margins of 7 and
// 4; a control moved outwards needs a larger dialog.
constexpr DialogTemplate parameters_template =
    program_dialog(parameters_template_id, 195, 167, titled_dialog, parameters_controls,
                   u"Параметры нового дракона");
// The frame ends at x 279 and the button at y 81, inside 282 x 86.
constexpr DialogTemplate info_template = program_dialog(
    info_template_id, 282, 86, titled_dialog, info_controls, u"Как строится Дракон Ксорта");
// The five size buttons are 12 units apart, from y 20 to 68, and the last ends at 78, inside the
// group box that ends at 85. Their captions come from display presets 1 to 5, so reordering the
// presets changes which caption each button shows.
constexpr DialogTemplate video_memory_template =
    program_dialog(video_memory_template_id, 186, 126, untitled_dialog, video_memory_controls,
                   u"Объём видеопамяти");

// Static objects have constant addresses, so this table can be constexpr too. A new template must
// be listed here to become part of program_resources.
constexpr const DialogTemplate* dialog_templates[] = {
    &parameters_template,
    &info_template,
    &video_memory_template,
};

// The id must be the one that the picture control in parameters_controls names as its bitmap.
const BinaryResource bitmaps[] = {
    {parameters_bitmap_id, u"", parameters_bitmap_bytes},
};

// The icon is entered by name, with 0 in the place of the number.
const BinaryResource icons[] = {
    {0, u"CHILDICON", child_icon_bytes},
};

} // namespace

// The tables are matched by position. Bitmaps and icons have the same element type, so their order
// here is what tells them apart.
const ProgramResources program_resources = {dialog_templates, bitmaps, icons};

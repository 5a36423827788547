// The build parameters dialog: the number of folds, the edge length, the turn mode and the colour.
#include "dialogs/parameters_dialog.h"

#include "app/program_state.h"
#include "dialogs/dialog_templates.h"
#include "engine/colours.h"

namespace {

constexpr std::int32_t bar_arrow_step = 1;
constexpr std::int32_t bar_page_step = 5;

// The colour buttons by colour scheme: the four single colours, then the gradient.
constexpr std::int32_t colour_buttons[gradient_scheme + 1] = {
    0, white_button, green_button, pink_button, blue_button, multicolour_button};

// Which button ended the current run: 1 for "Построить", 0 for "Отмена".
std::int32_t parameters_outcome;

void fill_value_label(std::int32_t value) {
    value_label_text = right_aligned<2>(value);
}

void build_edge_count_line() {
    edge_count_line.assign(
        {u"Количество ребер дракона:", right_aligned<10>(std::int64_t{1} << fold_count_shown)});
}

void select_colour(std::int32_t control_id) {
    for (int colour = 1; colour <= single_colour_count; ++colour) {
        if (colour_buttons[colour] == control_id) {
            colour_choice = colour;
            multicolour = 0;
        }
    }
    if (control_id == colour_buttons[gradient_scheme])
        multicolour = 1;
}

} // namespace

std::int32_t run_parameters_dialog() {
    // 1. The record, from template 101.
    dialog_init(parameters_template_id, parameters_dialog);
    // 2. The colour names.
    for (int colour = 1; colour <= gradient_scheme; ++colour)
        colour_names[colour] = colour_schemes[colour].name;
    // 3. The shown fold count, for its label.
    fill_value_label(fold_count_shown);
    // 4. The edge count of the shown fold count.
    build_edge_count_line();
    // 5. The plain texts and the fold count label.
    dialog_set_text(parameters_dialog, edge_count_label, edge_count_line);
    dialog_set_text(parameters_dialog, fold_count_caption, fold_count_caption_text);
    dialog_set_text(parameters_dialog, edge_length_caption, edge_length_caption_text);
    dialog_set_text(parameters_dialog, fold_count_label, value_label_text);
    // 6. The edge length label, through the same buffer.
    fill_value_label(edge_length_shown);
    dialog_set_text(parameters_dialog, edge_length_label, value_label_text);
    // 7. The edge length bar.
    dialog_set_int(parameters_dialog, edge_length_bar, largest_edge_length, PROP_RANGE_MAX);
    dialog_set_int(parameters_dialog, edge_length_bar, bar_arrow_step, PROP_ARROW_STEP);
    dialog_set_int(parameters_dialog, edge_length_bar, bar_page_step, PROP_PAGE_STEP);
    dialog_set_int(parameters_dialog, edge_length_bar, edge_length_shown, PROP_POSITION);
    // 8. The fold count bar.
    dialog_set_int(parameters_dialog, fold_count_bar, largest_fold_count, PROP_RANGE_MAX);
    dialog_set_int(parameters_dialog, fold_count_bar, bar_arrow_step, PROP_ARROW_STEP);
    dialog_set_int(parameters_dialog, fold_count_bar, bar_page_step, PROP_PAGE_STEP);
    dialog_set_int(parameters_dialog, fold_count_bar, fold_count_shown, PROP_POSITION);
    // 9. Captions of the turn buttons, the groups and the colour buttons.
    dialog_set_text(parameters_dialog, one_way_button, one_way_caption_text, PROP_TITLE);
    dialog_set_text(parameters_dialog, alternating_button, alternating_caption_text, PROP_TITLE);
    dialog_set_text(parameters_dialog, turns_group, turns_caption_text, PROP_TITLE);
    dialog_set_text(parameters_dialog, colour_group, colour_caption_text, PROP_TITLE);
    for (int colour = 1; colour <= gradient_scheme; ++colour)
        dialog_set_text(parameters_dialog, colour_buttons[colour], colour_names[colour],
                        PROP_TITLE);
    // 10. The colour buttons report their clicks.
    for (int colour = 1; colour <= gradient_scheme; ++colour)
        dialog_set_callback(parameters_dialog, colour_buttons[colour], on_parameter_change);
    // 11. The button of the current colour is checked.
    const int current_colour = multicolour ? gradient_scheme : colour_choice;
    dialog_set_flag(parameters_dialog, colour_buttons[current_colour], 1, PROP_STATE);
    // 12. The bars and the turn buttons report their changes.
    dialog_set_callback(parameters_dialog, edge_length_bar, on_parameter_change);
    dialog_set_callback(parameters_dialog, fold_count_bar, on_parameter_change);
    dialog_set_callback(parameters_dialog, one_way_button, on_parameter_change);
    dialog_set_callback(parameters_dialog, alternating_button, on_parameter_change);
    // 13. The turn buttons show the turn mode.
    dialog_set_flag(parameters_dialog, one_way_button, alternating_turns ? 0 : 1, PROP_STATE);
    dialog_set_flag(parameters_dialog, alternating_button, alternating_turns ? 1 : 0, PROP_STATE);
    // 14. The two push buttons end the dialog.
    dialog_set_callback(parameters_dialog, build_button, on_parameters_button);
    dialog_set_callback(parameters_dialog, cancel_button, on_parameters_button);
    // 15. Their captions.
    dialog_set_text(parameters_dialog, build_button, u"Построить", PROP_TITLE);
    dialog_set_text(parameters_dialog, cancel_button, u"Отмена", PROP_TITLE);
    // 16. The modal run; the button callback records how it ended. A dialog that cannot be shown
    // builds nothing.
    parameters_outcome = 0;
    dialog_run_modal(parameters_dialog);
    return parameters_outcome;
}

void on_parameter_change(DialogRecord& dialog, std::int32_t control_id,
                         std::int32_t /*callback_kind*/) {
    switch (control_id) {
    case fold_count_bar:
        dialog_get_int(dialog, fold_count_bar, fold_count_shown, PROP_POSITION);
        fill_value_label(fold_count_shown);
        dialog_set_text(dialog, fold_count_label, value_label_text);
        build_edge_count_line();
        break;
    case edge_length_bar:
        dialog_get_int(dialog, edge_length_bar, edge_length_shown, PROP_POSITION);
        fill_value_label(edge_length_shown);
        dialog_set_text(dialog, edge_length_label, value_label_text);
        break;
    case one_way_button:
        alternating_turns = 0;
        break;
    case alternating_button:
        alternating_turns = 1;
        break;
    default:
        select_colour(control_id);
        break;
    }
    // The edge count goes out again after every change, also when it stayed the same.
    dialog_set_text(dialog, edge_count_label, edge_count_line);
}

void on_parameters_button(DialogRecord& dialog, std::int32_t control_id,
                          std::int32_t /*callback_kind*/) {
    if (control_id == build_button) {
        fold_count = fold_count_shown;
        edge_length = edge_length_shown;
        parameters_outcome = 1;
    }
    if (control_id == cancel_button)
        parameters_outcome = 0;
    dialog_exit(dialog);
    dialog_release(dialog);
}

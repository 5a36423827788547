// The build parameters dialog: folds, edge length, turn mode and colour.
#pragma once

#include "engine/colours.h"
#include "platform/dialog_services.h"
#include "platform/fixed_text.h"

#include <cstdint>

constexpr int colour_name_length = 15;
constexpr int value_label_length = 10;
constexpr int edge_count_line_length = 50;

// The captions of the dialog's parts and turn buttons, which the drawing window's description
// repeats for a screen reader.
constexpr text_view fold_count_caption_text = u"Число сгибов";
constexpr text_view edge_length_caption_text = u"Длина ребра";
constexpr text_view turns_caption_text = u"Повороты";
constexpr text_view colour_caption_text = u"Цвет";
constexpr text_view one_way_caption_text = u"в одну сторону";
constexpr text_view alternating_caption_text = u"чередовать";

inline DialogRecord parameters_dialog;
inline FixedText<colour_name_length> colour_names[gradient_scheme + 1]; // 1-based
inline FixedText<value_label_length> value_label_text;
inline FixedText<edge_count_line_length> edge_count_line;

// Runs the dialog; returns 1 when it ended with "Построить", 0 when it ended with "Отмена".
std::int32_t run_parameters_dialog();

void on_parameter_change(DialogRecord& dialog, std::int32_t control_id, std::int32_t callback_kind);
void on_parameters_button(DialogRecord& dialog, std::int32_t control_id,
                          std::int32_t callback_kind);

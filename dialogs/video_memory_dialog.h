// The video memory dialog of start-up: which of five surface sizes to use.
#pragma once

#include "app/display_presets.h"
#include "platform/dialog_services.h"
#include "platform/fixed_text.h"

#include <cstdint>

constexpr int resolution_label_length = 20;
constexpr int resolution_line_length = 31;

inline FixedText<resolution_label_length> resolution_labels[display_preset_count + 1]; // 1-based
// "разрешение " and the label of the current choice, rebuilt whenever it is shown.
inline FixedText<resolution_line_length> resolution_line;
inline DialogRecord video_memory_dialog;

// Runs the dialog; when it returns, video_choice holds the user's answer, 1 to 5.
void run_video_memory_dialog();

void on_video_memory_choice(DialogRecord& dialog, std::int32_t control_id,
                            std::int32_t callback_kind);

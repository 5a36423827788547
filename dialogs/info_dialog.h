// The info dialog: how the dragon arises and what the program does.
#pragma once

#include "platform/dialog_services.h"
#include "platform/fixed_text.h"

#include <cstdint>

constexpr int info_text_length = 255;

inline FixedText<info_text_length> info_construction_text;
inline FixedText<info_text_length> info_program_text;
inline DialogRecord info_dialog;

// The routine of the "Что это?" menu command.
void run_info_dialog(std::int32_t item_state);

void on_info_close(DialogRecord& dialog, std::int32_t control_id, std::int32_t callback_kind);

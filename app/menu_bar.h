// The menu bar and the program's own commands, "Новый" and "Остановить".
#pragma once

#include <cstdint>

void start_new_dragon(std::int32_t item_state);
void stop_drawing(std::int32_t item_state);

// The menu states: items 1, 2, 6 and 7 of menu 1, set in that order.
void set_idle_menu_state();
void set_drawing_menu_state();

// The menu bar, and the program's own commands "Новый" and "Остановить".
#include "app/menu_bar.h"

#include "app/program_state.h"
#include "app/start_up.h"
#include "dialogs/info_dialog.h"
#include "dialogs/parameters_dialog.h"
#include "engine/fold_sequence.h"
#include "platform/window_services.h"

namespace {

struct MenuEntry {
    std::int32_t menu;
    std::int32_t flags;
    text_view text;
    menu_routine routine;
};

// In the order of the bar; the first entry of each menu is its title.
const MenuEntry menu_table[] = {
    {1, menu_enabled, u"Дракон", command_none},
    {1, menu_enabled, u"Новый", start_new_dragon},
    {1, menu_grayed, u"Остановить", stop_drawing},
    {1, menu_separator, u"", command_none},
    {1, menu_enabled, u"Полный экран    Alt+Enter", command_full_screen},
    {1, menu_separator, u"", command_none},
    {1, menu_enabled, u"Сохранить", command_save},
    {1, menu_enabled, u"Печать", command_print},
    {1, menu_separator, u"", command_none},
    {1, menu_enabled, u"Выход", command_exit},
    {2, menu_enabled, u"Help", command_none},
    {2, menu_enabled, u"Что это?", run_info_dialog},
    {2, menu_separator, u"", command_none},
    {2, menu_enabled, u"О программе", command_about},
};

constexpr std::int32_t dragon_menu = 1;
constexpr std::int32_t new_item = 1;
constexpr std::int32_t stop_item = 2;
constexpr std::int32_t save_item = 6;
constexpr std::int32_t print_item = 7;

// The key of the program's own command, as the common desktops have it; the platform gives its
// standard commands ("Сохранить", "Печать", "Выход") theirs.
const MenuKey program_menu_keys[] = {
    {dragon_menu, new_item, u"Ctrl+N"},
};

void set_menu_state(std::int32_t new_flags, std::int32_t stop_flags, std::int32_t picture_flags) {
    set_menu_item_flags(dragon_menu, new_item, new_flags);
    set_menu_item_flags(dragon_menu, stop_item, stop_flags);
    set_menu_item_flags(dragon_menu, save_item, picture_flags);
    set_menu_item_flags(dragon_menu, print_item, picture_flags);
}

} // namespace

const std::span<const MenuKey> menu_keys = program_menu_keys;

std::int32_t menu_setup_hook() {
    // 1. The frame is shown maximised once it exists.
    set_window_state(frame_window, WindowState{window_state_maximised, 0, 0, 0, 0});
    // 2. The two menus, entry by entry.
    for (const MenuEntry& entry : menu_table)
        append_menu_item(entry.menu, entry.flags, entry.text, entry.routine);
    // 3. The status bar is shown at start-up; this hides it.
    click_standard_command(standard_command_status_bar);
    return 1;
}

void set_idle_menu_state() {
    set_menu_state(menu_enabled, menu_grayed, menu_enabled);
}

void set_drawing_menu_state() {
    set_menu_state(menu_grayed, menu_enabled, menu_grayed);
}

void start_new_dragon(std::int32_t) {
    // After "Остановить" the renderer may still be finishing its edge and restoring the idle
    // menus. The dialog writes build parameters that the renderer reads on every edge, and the
    // build rewrites the sequence, so both wait until the renderer has let go, serving its calls
    // meanwhile; its late idle menu state then also comes before ours.
    run_events_until(renderer_is_idle);
    activate_window(drawing_unit);
    if (!run_parameters_dialog())
        return;
    set_drawing_menu_state();
    build_fold_sequence();
    draw_request.store(1, std::memory_order_release);
}

void stop_drawing(std::int32_t) {
    draw_request.store(0, std::memory_order_seq_cst);
    set_idle_menu_state();
}

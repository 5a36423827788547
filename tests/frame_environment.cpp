// The frame that the tests of the window services share, and the menu table it is built from.
#include "tests/frame_environment.h"

#include "platform/frame/frame.h"
#include "tests/test_support.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace frame_environment {

std::atomic<int> title_calls{0};
std::atomic<int> new_calls{0};
// Stays -1 until count_new first runs.
std::atomic<int> last_item_state{-1};

void count_title(std::int32_t) {
    ++title_calls;
}

namespace {

void count_new(std::int32_t state) {
    // The state is stored before the count rises, so a thread that waits for new_calls to change
    // then reads the state of that call or a later one, not of the one before.
    last_item_state = state;
    ++new_calls;
}

struct TableEntry {
    std::int32_t menu;
    std::int32_t flags;
    text_view text;
    menu_routine routine;
};

// Rows are appended from top to bottom, so their order within a menu number matters. The first row
// of each number is the menu's title, and the rows after it are its items.
const TableEntry menu_table[] = {
    {1, menu_enabled, u"Дракон", count_title},
    {1, menu_enabled, u"Новый", count_new},
    {1, menu_grayed, u"Остановить", command_none},
    {1, menu_separator, u"", command_none},
    {1, menu_enabled, u"Полный экран    Alt+Enter", command_full_screen},
    {1, menu_separator, u"", command_none},
    {1, menu_enabled, u"Сохранить", command_none},
    {1, menu_enabled, u"Печать", command_none},
    {1, menu_separator, u"", command_none},
    {1, menu_enabled, u"Выход", command_none},
    {2, menu_enabled, u"Help", count_title},
    {2, menu_enabled, u"Что это?", command_none},
    {2, menu_separator, u"", command_none},
    {2, menu_enabled, u"О программе", command_none},
};

} // namespace

void FrameEnvironment::SetUp() {
    // This has to come before create_frame and show_frame, because the tests expect the frame to
    // open maximised from a state set before it existed.
    set_window_state(frame_window, WindowState{window_state_maximised, 0, 0, 0, 0});
    for (const TableEntry& entry : menu_table)
        append_menu_item(entry.menu, entry.flags, entry.text, entry.routine);
    // Before the frame exists, as the hook does it: the bar starts hidden.
    click_standard_command(standard_command_status_bar);
    platform::create_frame();
    platform::show_frame();
    test_support::open_drawing_window(surface_width, surface_height);
}

std::vector<QMenu*> bar_menus() {
    std::vector<QMenu*> menus;
    for (QAction* action : platform::frame()->menuBar()->actions()) {
        // Bar entries without a submenu are skipped, so positions in the result count menus only.
        if (action->menu() != nullptr)
            menus.push_back(action->menu());
    }
    return menus;
}

// Both numbers start at 1, and a separator takes up an item number like any other action. Numbers
// out of range give null, so callers can test the result before using it.
QAction* bar_item(int menu, int item) {
    const std::vector<QMenu*> menus = bar_menus();
    if (menu < 1 || menu > static_cast<int>(menus.size()))
        return nullptr;
    const QList<QAction*> actions = menus[menu - 1]->actions();
    if (item < 1 || item > actions.size())
        return nullptr;
    return actions[item - 1];
}

QString shown(const char16_t* text) {
    // Without a length, fromUtf16 reads up to a terminating zero, so the argument must end with
    // one.
    return QString::fromUtf16(text);
}

} // namespace frame_environment

// The frame that the tests of the window services share, the menu table it is built from, and the
// bar's menus and items.
#include "tests/harness/test_frame.h"

#include "platform/frame/frame.h"
#include "platform/test_access.h"
#include "platform/window_services.h"
#include "tests/harness/surface.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace harness {

std::atomic<int> title_calls{0};
std::atomic<int> new_calls{0};
std::atomic<int> last_item_state{-1};

void count_title(std::int32_t) {
    ++title_calls;
}

namespace {

void count_new(std::int32_t state) {
    last_item_state = state;
    ++new_calls;
}

struct TableEntry {
    std::int32_t menu;
    std::int32_t flags;
    text_view text;
    menu_routine routine;
};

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

void TestFrameEnvironment::SetUp() {
    set_window_state(frame_window, WindowState{window_state_maximised, 0, 0, 0, 0});
    for (const TableEntry& entry : menu_table)
        append_menu_item(entry.menu, entry.flags, entry.text, entry.routine);
    // Before the frame exists, as the hook does it: the bar starts hidden.
    click_standard_command(standard_command_status_bar);
    platform::create_frame();
    platform::show_frame();
    open_drawing_window(environment_surface_width, environment_surface_height);
}

void SurfaceTest::TearDown() {
    give_surface(environment_surface_width, environment_surface_height);
}

namespace {

// The bar's actions that open one of the program's menus, in the bar's order: all but the
// platform's own "Вид".
QList<QAction*> menu_titles() {
    QList<QAction*> titles;
    for (QAction* action : platform::frame()->menuBar()->actions()) {
        if (action->menu() != nullptr && action->menu() != platform::view_menu())
            titles.append(action);
    }
    return titles;
}

} // namespace

std::vector<QMenu*> menus_in_bar() {
    std::vector<QMenu*> menus;
    for (QAction* title : menu_titles())
        menus.push_back(title->menu());
    return menus;
}

QAction* menu_item(int menu, int item) {
    const QList<QAction*> titles = menu_titles();
    if (menu < 1 || menu > titles.size())
        return nullptr;
    QAction* title = titles[menu - 1];
    if (item == 0)
        return title;
    const QList<QAction*> items = title->menu()->actions();
    return item >= 1 && item <= items.size() ? items[item - 1] : nullptr;
}

} // namespace harness

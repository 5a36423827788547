// The frame that the tests of the window services share, made once for each test program by its
// global environment: a menu table of the tests' own, appended before the frame exists as
// menu_setup_hook does, with routines that count their calls; the status bar clicked once before
// the frame exists; the frame shown maximised, with its drawing window over a small surface. And
// the bar's menus and items, found through the bar's own widgets rather than the numbering.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

class QAction;
class QMenu;

namespace harness {

// What the routines of the menu table have seen: the calls of the titles' routine and of the
// "Новый" item's, and the state that the item's routine was last given.
extern std::atomic<int> title_calls;
extern std::atomic<int> new_calls;
extern std::atomic<int> last_item_state;

// The routine of the menu table's titles, which counts its calls.
void count_title(std::int32_t);

// The surface size that the environment configures and the tests return to.
constexpr int environment_surface_width = 64;
constexpr int environment_surface_height = 48;

class TestFrameEnvironment : public testing::Environment {
public:
    void SetUp() override;
};

// Each test leaves the surface of the environment's size behind.
class SurfaceTest : public testing::Test {
protected:
    void TearDown() override;
};

// The program's menus as the bar shows them, in the bar's order, without the platform's own
// "Вид" (platform::view_menu).
std::vector<QMenu*> menus_in_bar();

// An item of the bar, 1-based among the program's menus in the bar, separators counted; item 0 is
// the menu's title. Null when there is none. Window thread.
QAction* menu_item(int menu, int item);

} // namespace harness

// The frame that the tests of the window services share, made once for each test program by its
// global environment: a menu table of the tests' own, appended before the frame exists as
// menu_setup_hook does, with routines that count their calls; the status bar clicked once before
// the frame exists; the frame shown maximised, with its drawing window over a small surface.
#pragma once

#include "platform/window_services.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class QAction;
class QMenu;

namespace frame_environment {

// What the routines of the menu table have seen: the calls of the titles' routine and of the
// "Новый" item's, and the state that the item's routine was last given.
extern std::atomic<int> title_calls;
extern std::atomic<int> new_calls;
extern std::atomic<int> last_item_state;

// The routine of the menu table's titles, which counts its calls.
void count_title(std::int32_t);

// The surface size that the environment configures and the tests return to.
constexpr int surface_width = 64;
constexpr int surface_height = 48;

class FrameEnvironment : public testing::Environment {
public:
    void SetUp() override;
};

// The bar's own menus, in the bar's order, found through the widget rather than the numbering.
std::vector<QMenu*> bar_menus();

QAction* bar_item(int menu, int item);

QString shown(const char16_t* text);

} // namespace frame_environment

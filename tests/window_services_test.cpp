// The window services on the real platform layer: the frame's menus, the status bar, the drawing
// window, the surface and its lines, colours, the lock that drawing shares with the readers, and
// the message box.
#include "platform/frame/frame.h"
#include "platform/inspection.h"
#include "platform/process/runtime.h"
#include "platform/surface/surface_view.h"
#include "platform/window_services.h"
#include "tests/expected_dragon.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// The program's menu table, appended before the frame exists as menu_setup_hook does, with
// routines that count their calls.

std::atomic<int> title_calls{0};
std::atomic<int> new_calls{0};
std::atomic<int> last_item_state{-1};

void count_title(std::int32_t) {
    ++title_calls;
}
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

// The surface size that the environment configures and the tests return to.
constexpr int surface_width = 64;
constexpr int surface_height = 48;

class FrameEnvironment : public testing::Environment {
public:
    void SetUp() override {
        set_window_state(frame_window, WindowState{window_state_maximised, 0, 0, 0, 0});
        for (const TableEntry& entry : menu_table)
            append_menu_item(entry.menu, entry.flags, entry.text, entry.routine);
        // Before the frame exists, as the hook does it: the bar starts hidden.
        click_standard_command(standard_command_status_bar);
        platform::create_frame();
        platform::show_frame();
        test_support::open_drawing_window(surface_width, surface_height);
    }
};

const auto* const environment = testing::AddGlobalTestEnvironment(new FrameEnvironment);

// The bar's own menus, in the bar's order, found through the widget rather than the numbering.
std::vector<QMenu*> bar_menus() {
    std::vector<QMenu*> menus;
    for (QAction* action : platform::frame()->menuBar()->actions()) {
        if (action->menu() != nullptr)
            menus.push_back(action->menu());
    }
    return menus;
}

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
    return QString::fromUtf16(text);
}

// ---------------------------------------------------------------------------------------------
// Surface helpers.

using test_support::surface_copy;

void configure(int width, int height) {
    ASSERT_TRUE(test_support::configure_surface(width, height));
}

// Only the program thread draws: each test's drawing calls run on a program thread of their own.
void draw(const std::function<void()>& drawing) {
    test_support::run_on_program_thread(drawing);
}

constexpr QRgb black = 0xff000000;
constexpr QRgb pen = pink;

void start_drawing(int width, int height) {
    configure(width, height);
    draw([] { set_pen_colour(rgb(230, 140, 140)); });
}

using Pixels = std::set<std::pair<int, int>>;

Pixels pen_pixels(const QImage& image) {
    Pixels found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == pen)
                found.insert({x, y});
            else
                EXPECT_EQ(image.pixel(x, y), black) << "at " << x << ", " << y;
        }
    }
    return found;
}

// With cleared, the surface is first cleared to black, as a drawing begins: all of it has then
// changed since the last repaint, as most of the surface has while a drawing goes on.
Pixels draw_line(int width, int height, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                 std::int32_t y1, bool cleared = false) {
    start_drawing(width, height);
    draw([&] {
        if (cleared) {
            set_background_colour(rgb(0, 0, 0));
            clear_window(0);
        }
        move_pen_to(x0, y0);
        line_to(x1, y1);
    });
    return pen_pixels(surface_copy());
}

class SurfaceTest : public testing::Test {
protected:
    void TearDown() override { configure(surface_width, surface_height); }
};

// ---------------------------------------------------------------------------------------------
// Menus.

TEST(MenuBar, HoldsTheAppendedMenusWithTheirTextsExactly) {
    const std::vector<QMenu*> menus = bar_menus();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0]->title(), shown(u"Дракон"));
    EXPECT_EQ(menus[1]->title(), shown(u"Help"));

    struct Expected {
        int menu, item;
        const char16_t* text; // null: a separator
        bool enabled;
    };
    const Expected expected[] = {
        {1, 1, u"Новый", true},  {1, 2, u"Остановить", false},
        {1, 3, nullptr, true},   {1, 4, u"Полный экран    Alt+Enter", true},
        {1, 5, nullptr, true},   {1, 6, u"Сохранить", true},
        {1, 7, u"Печать", true}, {1, 8, nullptr, true},
        {1, 9, u"Выход", true},  {2, 1, u"Что это?", true},
        {2, 2, nullptr, true},   {2, 3, u"О программе", true},
    };
    for (const Expected& item : expected) {
        SCOPED_TRACE(testing::Message() << "menu " << item.menu << " item " << item.item);
        QAction* action = bar_item(item.menu, item.item);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action, platform::program_menu_item(item.menu, item.item));
        if (item.text == nullptr) {
            EXPECT_TRUE(action->isSeparator());
            continue;
        }
        EXPECT_FALSE(action->isSeparator());
        EXPECT_EQ(action->text(), shown(item.text));
        EXPECT_EQ(action->isEnabled(), item.enabled);
        // The keys of the full-screen item are not shown a second time beside its text.
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    EXPECT_EQ(menus[0]->actions().size(), 9);
    EXPECT_EQ(menus[1]->actions().size(), 3);
}

// Opens a menu one past the last; returns its number.
int open_new_menu(text_view title) {
    const int menu = static_cast<int>(bar_menus().size()) + 1;
    EXPECT_TRUE(append_menu_item(menu, menu_enabled, title, count_title));
    return menu;
}

TEST(MenuBar, ShowsTextsWithoutMnemonics) {
    const int number = open_new_menu(u"Tools & more");
    ASSERT_TRUE(append_menu_item(number, menu_enabled, u"Save & close", command_none));
    QMenu* menu = platform::program_menu(number);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, bar_menus().back());
    EXPECT_TRUE(QKeySequence::mnemonic(menu->title()).isEmpty());
    QAction* item = platform::program_menu_item(number, 1);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(QKeySequence::mnemonic(item->text()).isEmpty());
    // Qt shows a doubled ampersand as one.
    EXPECT_EQ(item->text(), QStringLiteral("Save && close"));
}

TEST(MenuBar, NumbersOnlyTheProgramsMenusWhileTheDrawingWindowIsMaximised) {
    QMdiSubWindow* child = platform::frame()->findChild<QMdiSubWindow*>();
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->isMaximized());
    // The maximised child puts its system menu and buttons into the bar's corners.
    QMenuBar* bar = platform::frame()->menuBar();
    EXPECT_TRUE(bar->cornerWidget(Qt::TopLeftCorner) != nullptr ||
                bar->cornerWidget(Qt::TopRightCorner) != nullptr);
    QAction* save = bar_item(1, 6);
    ASSERT_NE(save, nullptr);
    ASSERT_EQ(save->text(), shown(u"Сохранить"));
    EXPECT_TRUE(set_menu_item_flags(1, 6, menu_grayed));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(bar_item(1, 7)->isEnabled());
    EXPECT_TRUE(set_menu_item_flags(1, 6, menu_enabled));
    EXPECT_TRUE(save->isEnabled());
}

TEST(MenuBar, AppliesEachFlag) {
    const int menu = open_new_menu(u"Flags");
    ASSERT_TRUE(append_menu_item(menu, menu_enabled, u"Target", command_none));
    QAction* target = platform::program_menu_item(menu, 1);
    ASSERT_NE(target, nullptr);
    struct Step {
        std::int32_t flags;
        bool enabled, checked;
    };
    const Step steps[] = {
        {menu_grayed, false, false},    {menu_enabled, true, false},
        {menu_disabled, false, false},  {menu_enabled | menu_checked, true, true},
        {menu_grayed, false, true}, // the check stays until unchecked
        {menu_unchecked, false, false}, {menu_enabled, true, false},
        {menu_checked, true, true},     {menu_unchecked, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "flags " << step.flags);
        EXPECT_TRUE(set_menu_item_flags(menu, 1, step.flags));
        EXPECT_EQ(target->isEnabled(), step.enabled);
        EXPECT_EQ(target->isChecked(), step.checked);
    }
    EXPECT_TRUE(set_menu_item_flags(menu, 1, menu_separator));
    EXPECT_TRUE(target->isSeparator());
}

TEST(MenuBar, LeavesItemsThatDoNotExistAlone) {
    const std::pair<int, int> missing[] = {{1, 0}, {1, 10}, {0, 1}, {99, 1}, {-1, 2}, {2, 99}};
    for (auto [menu, item] : missing)
        EXPECT_FALSE(set_menu_item_flags(menu, item, menu_grayed)) << menu << ", " << item;
    for (int item = 1; item <= 9; ++item) {
        const bool stop = item == 2;
        EXPECT_EQ(bar_item(1, item)->isEnabled(), !stop) << item;
    }
    // A menu two past the last cannot be opened, and menu 0 never exists.
    const int menus_before = static_cast<int>(bar_menus().size());
    EXPECT_FALSE(append_menu_item(menus_before + 2, menu_enabled, u"Too far", command_none));
    EXPECT_FALSE(append_menu_item(0, menu_enabled, u"None", command_none));
    EXPECT_EQ(static_cast<int>(bar_menus().size()), menus_before);
}

TEST(MenuBar, WorksFromTheProgramThread) {
    bool appended = false;
    test_support::run_on_program_thread([&] {
        set_menu_item_flags(1, 2, menu_enabled);
        set_menu_item_flags(1, 1, menu_grayed);
        appended = append_menu_item(2, menu_enabled, u"From the program", command_none);
    });
    EXPECT_TRUE(bar_item(1, 2)->isEnabled());
    EXPECT_FALSE(bar_item(1, 1)->isEnabled());
    EXPECT_TRUE(appended);
    ASSERT_NE(bar_item(2, 4), nullptr);
    EXPECT_EQ(bar_item(2, 4)->text(), QStringLiteral("From the program"));
    test_support::run_on_program_thread([] {
        set_menu_item_flags(1, 1, menu_enabled);
        set_menu_item_flags(1, 2, menu_grayed);
    });
    EXPECT_TRUE(bar_item(1, 1)->isEnabled());
    EXPECT_FALSE(bar_item(1, 2)->isEnabled());
}

TEST(MenuBar, RunsAnItemsRoutineWithItsStateButNeverATitles) {
    const int before = new_calls;
    bar_item(1, 1)->trigger();
    EXPECT_EQ(new_calls, before + 1);
    EXPECT_EQ(last_item_state & (menu_enabled | menu_grayed), menu_enabled);
    // Choosing a title opens its menu; the title's routine is never run.
    bar_menus()[0]->menuAction()->trigger();
    bar_menus()[1]->menuAction()->trigger();
    EXPECT_EQ(title_calls, 0);
}

// The full-screen command's view, if the command opened one: every visible top-level widget
// that is not the frame.
std::vector<QWidget*> other_windows() {
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != platform::frame() && widget->isVisible() && widget->isWindow() &&
            qobject_cast<QMenu*>(widget) == nullptr)
            windows.push_back(widget);
    }
    return windows;
}

TEST(MenuBar, AltEnterRunsTheFullScreenItemWhileItIsEnabled) {
    QAction* full_screen = bar_item(1, 4);
    ASSERT_NE(full_screen, nullptr);
    int triggered = 0;
    QObject::connect(full_screen, &QAction::triggered, [&] { ++triggered; });
    QMainWindow* frame = platform::frame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));

    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Press presses[] = {
        {Qt::Key_Return, Qt::AltModifier},
        {Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier},
    };
    for (const Press& press : presses) {
        const int before = triggered;
        QTest::keyClick(frame, press.key, press.modifiers);
        EXPECT_EQ(triggered, before + 1) << "key " << press.key;
        // Leave the full-screen view, however it shows itself, and come back to the frame.
        for (QWidget* window : other_windows())
            window->close();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    set_menu_item_flags(1, 4, menu_grayed);
    const int before = triggered;
    QTest::keyClick(frame, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(triggered, before);
    set_menu_item_flags(1, 4, menu_enabled);
    // Return alone is not the shortcut.
    QTest::keyClick(frame, Qt::Key_Return);
    EXPECT_EQ(triggered, before);
}

// ---------------------------------------------------------------------------------------------
// The frame and the drawing window.

TEST(Frame, HidesTheStatusBarAtTheFirstClickAndTogglesIt) {
    QStatusBar* status = platform::frame()->statusBar();
    // The environment clicked once before the frame existed.
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(click_standard_command(standard_command_status_bar));
    EXPECT_TRUE(status->isVisible());
    test_support::run_on_program_thread(
        [] { click_standard_command(standard_command_status_bar); });
    EXPECT_FALSE(status->isVisible());
    EXPECT_FALSE(click_standard_command(2));
}

TEST(Frame, IsShownMaximisedAsAskedBeforeItExisted) {
    EXPECT_TRUE(platform::frame()->isMaximized());
    EXPECT_TRUE(platform::frame()->isVisible());
}

TEST(FrameDeathTest, ClosingTheFrameEndsTheProcessAtOnceEvenWhileAThreadDraws) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] {
                for (;;) {
                    move_pen_to(0, 0);
                    line_to(surface_width - 1, surface_height - 1);
                }
            }).detach();
            platform::frame()->close();
            // Still here: the close did not end the process.
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DrawingWindow, HasItsTitleWithoutTrailingBlanksAndTheChildIcon) {
    QMdiSubWindow* child = platform::frame()->findChild<QMdiSubWindow*>();
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(open_graphics_window(10, u"user", u"Дракон Ксорта - 640 на 480  "));
    EXPECT_EQ(child->windowTitle(), shown(u"Дракон Ксорта - 640 на 480"));
    const QIcon icon = child->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    EXPECT_FALSE(icon.pixmap(32, 32).toImage().isNull());
    // One drawing window: another unit is refused, and the window stays.
    EXPECT_FALSE(open_graphics_window(11, u"user", u"Other"));
    EXPECT_EQ(platform::frame()->findChildren<QMdiSubWindow*>().size(), 1);
    EXPECT_TRUE(activate_window(10));
    EXPECT_FALSE(activate_window(11));
    // A configuration with a title renames the window; blanks keep it.
    WindowConfiguration configuration{surface_width, surface_height, -1, -1, -1, 0x8000C, {}};
    configuration.title = u"Renamed";
    ASSERT_TRUE(configure_window(configuration));
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Renamed"));
    configuration.title = u"";
    ASSERT_TRUE(configure_window(configuration));
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Renamed"));
    // Closing the drawing window is refused: it lives as long as the program.
    child->close();
    EXPECT_TRUE(child->isVisible());
}

TEST_F(SurfaceTest, IsBlackAndExactlyAsLargeAsConfigured) {
    const QSize sizes[] = {{641, 479}, {1, 1}, {640, 480}, {3200, 2400}};
    for (QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        configure(size.width(), size.height());
        const QImage image = surface_copy();
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            ASSERT_EQ(std::count(row, row + image.width(), black), image.width()) << "row " << y;
        }
        EXPECT_EQ(platform::surface_widget()->size(), size);
    }
}

TEST_F(SurfaceTest, ScrollsWhenLargerThanItsWindow) {
    auto* scroll = qobject_cast<QScrollArea*>(platform::drawing_window_widget());
    ASSERT_NE(scroll, nullptr);
    const auto bars_shown = [scroll](bool shown) {
        return test_support::wait_until([scroll, shown] {
            return scroll->horizontalScrollBar()->isVisible() == shown &&
                   scroll->verticalScrollBar()->isVisible() == shown;
        });
    };
    configure(3200, 2400);
    EXPECT_TRUE(bars_shown(true));
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 3200 - scroll->viewport()->width());
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 2400 - scroll->viewport()->height());
    configure(100, 80);
    EXPECT_TRUE(bars_shown(false));
}

TEST_F(SurfaceTest, KeepsTheSurfaceItHasWhenASizeIsRefused) {
    start_drawing(30, 20);
    const QSize refused[] = {{-1, 480}, {640, 0}, {0, 0}, {32767, 32767}, {-32768, -32768}};
    for (QSize size : refused) {
        WindowConfiguration configuration{static_cast<std::int16_t>(size.width()),
                                          static_cast<std::int16_t>(size.height()),
                                          -1,
                                          -1,
                                          -1,
                                          0x8000C,
                                          {}};
        EXPECT_FALSE(configure_window(configuration)) << size.width() << " x " << size.height();
        EXPECT_EQ(surface_copy().size(), QSize(30, 20));
    }
    // Drawing goes on, on what there is.
    draw([] {
        move_pen_to(0, 0);
        line_to(29, 0);
    });
    EXPECT_EQ(pen_pixels(surface_copy()).size(), 30u);
}

struct LineCase {
    const char* name;
    std::int32_t x0, y0, x1, y1;
    Pixels expected; // on a 10 x 8 surface
};

Pixels row(int y, int from, int to) {
    Pixels pixels;
    for (int x = from; x <= to; ++x)
        pixels.insert({x, y});
    return pixels;
}

Pixels column(int x, int from, int to) {
    Pixels pixels;
    for (int y = from; y <= to; ++y)
        pixels.insert({x, y});
    return pixels;
}

TEST_F(SurfaceTest, DrawsLinesWithBothEndsAndClipsThem) {
    const LineCase cases[] = {
        {"one point", 4, 4, 4, 4, {{4, 4}}},
        {"right", 2, 3, 6, 3, row(3, 2, 6)},
        {"left", 6, 3, 2, 3, row(3, 2, 6)},
        {"down", 5, 1, 5, 6, column(5, 1, 6)},
        {"up", 5, 6, 5, 1, column(5, 1, 6)},
        {"a pixel right", 3, 4, 4, 4, row(4, 3, 4)},
        {"a pixel left", 4, 4, 3, 4, row(4, 3, 4)},
        {"a pixel down", 2, 5, 2, 6, column(2, 5, 6)},
        {"a pixel up", 2, 6, 2, 5, column(2, 5, 6)},
        {"two pixels left", 5, 2, 3, 2, row(2, 3, 5)},
        {"two pixels up", 7, 4, 7, 2, column(7, 2, 4)},
        {"diagonal", 1, 1, 5, 5, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"anti-diagonal", 5, 1, 1, 5, {{5, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 5}}},
        {"across the left edge", -5, 2, 3, 2, row(2, 0, 3)},
        {"across the right edge", 7, 2, 40, 2, row(2, 7, 9)},
        {"across the top edge", 1, -9, 1, 2, column(1, 0, 2)},
        {"across the bottom edge", 8, 5, 8, 100, column(8, 5, 7)},
        {"through the whole row", -100, 7, 100, 7, row(7, 0, 9)},
        {"just outside left", -1, 0, -1, 7, {}},
        {"just outside right", 10, 0, 10, 7, {}},
        {"just outside top", 0, -1, 9, -1, {}},
        {"just outside bottom", 0, 8, 9, 8, {}},
        {"far row", INT32_MIN, 3, INT32_MAX, 3, row(3, 0, 9)},
        {"far column", 6, INT32_MAX, 6, INT32_MIN, column(6, 0, 7)},
        {"far diagonal",
         INT32_MIN,
         INT32_MIN,
         INT32_MAX,
         INT32_MAX,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        // In 16 bits these ends would wrap to x = 2 and 6; they lie far off the surface.
        {"beyond 16 bits", 65536 + 2, 3, 65536 + 6, 3, {}},
        {"diagonal passing the corner outside", -20, 5, 5, -20, {}},
    };
    for (const bool cleared : {false, true}) {
        for (const LineCase& line : cases) {
            SCOPED_TRACE(std::string(line.name) + (cleared ? ", on a cleared surface" : ""));
            EXPECT_EQ(draw_line(10, 8, line.x0, line.y0, line.x1, line.y1, cleared), line.expected);
        }
    }
}

TEST_F(SurfaceTest, DrawsShallowAndSteepLinesOnePixelPerStepNearTheTrueLine) {
    const int ends[][4] = {{0, 0, 19, 7}, {19, 7, 0, 0}, {2, 13, 9, 0}, {0, 6, 19, 4}};
    for (const auto& end : ends) {
        SCOPED_TRACE(testing::Message()
                     << end[0] << "," << end[1] << " to " << end[2] << "," << end[3]);
        const Pixels pixels = draw_line(20, 14, end[0], end[1], end[2], end[3]);
        const int dx = end[2] - end[0];
        const int dy = end[3] - end[1];
        const bool x_major = std::abs(dx) >= std::abs(dy);
        EXPECT_EQ(static_cast<int>(pixels.size()), std::max(std::abs(dx), std::abs(dy)) + 1);
        EXPECT_TRUE(pixels.count({end[0], end[1]}));
        EXPECT_TRUE(pixels.count({end[2], end[3]}));
        std::set<int> steps;
        for (auto [x, y] : pixels) {
            steps.insert(x_major ? x : y);
            // Each pixel lies within half a pixel of the true line, along the minor axis.
            const double t = x_major ? double(x - end[0]) / dx : double(y - end[1]) / dy;
            const double minor = x_major ? end[1] + t * dy : end[0] + t * dx;
            EXPECT_LE(std::abs((x_major ? y : x) - minor), 0.5 + 1e-9) << x << ", " << y;
        }
        EXPECT_EQ(steps.size(), pixels.size()) << "one pixel per step of the major axis";
    }
}

TEST_F(SurfaceTest, ClipsSlantedLinesToExactlyTheirPixelsOnALargerSurface) {
    // The same line drawn whole on a larger surface, shifted, and cut to the small one.
    constexpr int margin = 300;
    const int lines[][4] = {
        {-50, -20, 150, 130}, {150, 130, -50, -20}, {-7, 90, 40, -60},  {120, 10, -90, 60},
        {30, -100, 70, 250},  {-200, 5, 250, 70},   {99, 99, -100, -1}, {5, 250, 80, -150},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(testing::Message()
                     << line[0] << "," << line[1] << " to " << line[2] << "," << line[3]);
        const Pixels whole = draw_line(100 + 2 * margin, 100 + 2 * margin, line[0] + margin,
                                       line[1] + margin, line[2] + margin, line[3] + margin);
        Pixels expected;
        for (auto [x, y] : whole) {
            if (x >= margin && x < margin + 100 && y >= margin && y < margin + 100)
                expected.insert({x - margin, y - margin});
        }
        EXPECT_EQ(draw_line(100, 100, line[0], line[1], line[2], line[3]), expected);
    }
}

TEST_F(SurfaceTest, MovesThePenToTheEndOfEachLine) {
    start_drawing(10, 10);
    draw([] {
        move_pen_to(1, 1);
        line_to(4, 1);
        line_to(4, 3);
        move_pen_to(8, 8);
        line_to(8, 9);
    });
    Pixels expected = row(1, 1, 4);
    expected.merge(column(4, 1, 3));
    expected.merge(column(8, 8, 9));
    EXPECT_EQ(pen_pixels(surface_copy()), expected);
}

TEST(Colours, PackComponentsCutToEightBits) {
    struct Case {
        std::int32_t red, green, blue;
        colour_value packed;
    };
    const Case cases[] = {
        {0, 0, 0, 0},   {1, 2, 3, 0x030201}, {255, 255, 255, 0xffffff},
        {256, 0, 0, 0}, {257, 0, 0, 1},      {0, 257, 0, 256},
        {0, 0, 512, 0}, {-1, 0, 0, 255},     {127, 127, 127, 0x7f7f7f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rgb(c.red, c.green, c.blue), c.packed)
            << c.red << " " << c.green << " " << c.blue;
}

TEST_F(SurfaceTest, SettersReturnTheOldColourAndDrawInTheNewOne) {
    configure(4, 2);
    draw([] {
        const colour_value pen_before = set_pen_colour(rgb(1, 2, 3));
        EXPECT_EQ(set_pen_colour(rgb(10, 20, 30)), rgb(1, 2, 3));
        EXPECT_EQ(set_pen_colour(pen_before), rgb(10, 20, 30));
        const colour_value background_before = set_background_colour(rgb(4, 5, 6));
        EXPECT_EQ(set_background_colour(rgb(7, 8, 9)), rgb(4, 5, 6));
        EXPECT_EQ(set_background_colour(background_before), rgb(7, 8, 9));

        set_background_colour(rgb(127, 127, 127));
        EXPECT_TRUE(clear_window(0));
        set_pen_colour(rgb(0, 255, 0));
        move_pen_to(0, 0);
        line_to(3, 0);
        set_pen_colour(rgb(230, 140, 140));
        line_to(3, 1);
    });
    const QImage image = surface_copy();
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image.pixel(x, 0), x < 3 ? qRgb(0, 255, 0) : qRgb(230, 140, 140)) << x;
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(image.pixel(x, 1), qRgb(127, 127, 127)) << x;
    EXPECT_EQ(image.pixel(3, 1), qRgb(230, 140, 140));
}

TEST_F(SurfaceTest, DrawsEachColourAsItsThreeComponents) {
    struct Case {
        colour_value colour;
        QRgb drawn;
    };
    // The top byte of a colour is unused, whatever it holds.
    const Case cases[] = {
        {rgb(1, 2, 3), qRgb(1, 2, 3)},
        {rgb(255, 0, 128), qRgb(255, 0, 128)},
        {static_cast<colour_value>(0x7f030201), qRgb(1, 2, 3)},
        {static_cast<colour_value>(0xff000000), qRgb(0, 0, 0)},
    };
    configure(2, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        draw([&] {
            set_background_colour(c.colour);
            EXPECT_TRUE(clear_window(0));
            set_pen_colour(c.colour);
            move_pen_to(0, 0);
            line_to(0, 0);
        });
        const QImage image = surface_copy();
        EXPECT_EQ(image.pixel(0, 0), c.drawn) << "pen";
        EXPECT_EQ(image.pixel(1, 0), c.drawn) << "background";
    }
    draw([] { set_background_colour(rgb(0, 0, 0)); });
}

TEST_F(SurfaceTest, ClearFillsTheWholeSurfaceWithTheBackground) {
    start_drawing(33, 17);
    draw([] {
        move_pen_to(0, 0);
        line_to(32, 16);
        set_background_colour(rgb(255, 255, 255));
        EXPECT_TRUE(clear_window(0));
    });
    const QImage image = surface_copy();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << ", " << y;
    }
    draw([] { set_background_colour(rgb(0, 0, 0)); });
}

// What the window shows at a point of the surface, as the window system has it: the picture that
// the last paints left, which looking at it does not renew.
QRgb shown_at(int x, int y) {
    QWidget* widget = platform::surface_widget();
    QWidget* window = widget->window();
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
    return shown.pixel(widget->mapTo(window, QPoint(x, y)));
}

TEST_F(SurfaceTest, RepaintsTheWindowAndTellsOfTheChangedArea) {
    start_drawing(200, 150);
    ASSERT_TRUE(test_support::wait_until([] { return shown_at(40, 30) == black; }, 2000))
        << "the new surface did not show";
    std::vector<QRect> changes;
    const QMetaObject::Connection listening =
        QObject::connect(&platform::surface_notifier(), &platform::SurfaceNotifier::changed,
                         [&](const QRect& area) { changes.push_back(area); });
    draw([] {
        move_pen_to(20, 30);
        line_to(60, 30);
        line_to(60, 70);
    });
    // The timer repaints within a few rounds; no drawing call touched the widget.
    ASSERT_TRUE(test_support::wait_until([&] { return !changes.empty(); }, 2000));
    QRect changed;
    for (const QRect& area : changes)
        changed |= area;
    EXPECT_EQ(changed, QRect(QPoint(20, 30), QPoint(60, 70)));
    EXPECT_TRUE(test_support::wait_until(
        [] { return shown_at(40, 30) == pen && shown_at(60, 50) == pen; }, 2000))
        << "the lines did not reach the screen";
    EXPECT_EQ(shown_at(40, 50), black);
    QObject::disconnect(listening);
}

TEST_F(SurfaceTest, TellsOfEveryLineDrawnSinceTheLastRepaint) {
    start_drawing(200, 150);
    platform::flush_surface_changes();
    std::vector<QRect> changes;
    const QMetaObject::Connection listening =
        QObject::connect(&platform::surface_notifier(), &platform::SurfaceNotifier::changed,
                         [&](const QRect& area) { changes.push_back(area); });
    struct Round {
        const char* name;
        std::vector<std::array<int, 4>> lines;
        QRect expected;
    };
    // Each round follows a repaint of the one before, so what was changed then is clean again.
    const Round rounds[] = {
        {"one line", {{20, 30, 60, 30}}, QRect(QPoint(20, 30), QPoint(60, 30))},
        {"inside the line before", {{30, 30, 40, 30}}, QRect(QPoint(30, 30), QPoint(40, 30))},
        {"two lines far apart",
         {{5, 5, 5, 9}, {190, 140, 195, 140}},
         QRect(QPoint(5, 5), QPoint(195, 140))},
        {"across the left edge", {{-10, 100, 10, 100}}, QRect(QPoint(0, 100), QPoint(10, 100))},
        {"wholly off the surface", {{-10, -5, -10, 50}, {0, 150, 199, 150}}, QRect()},
        {"slanted", {{0, 0, 9, 3}}, QRect(QPoint(0, 0), QPoint(9, 3))},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        changes.clear();
        draw([&] {
            for (const auto& [x0, y0, x1, y1] : round.lines) {
                move_pen_to(x0, y0);
                line_to(x1, y1);
            }
        });
        platform::flush_surface_changes();
        QRect changed;
        for (const QRect& area : changes)
            changed |= area;
        EXPECT_EQ(changed, round.expected);
    }
    QObject::disconnect(listening);
}

// ---------------------------------------------------------------------------------------------
// Panning: the drawing window moves over a surface larger than itself by drag, wheel and keys, as
// the window system delivers them to the frame's window, and the picture stays as it was.

class PanningTest : public SurfaceTest {
protected:
    void SetUp() override {
        start_drawing(3200, 2400);
        // A picture of slanted lines, so that a click that drew anything would show.
        draw([] {
            for (int x = 0; x < 3200; x += 97) {
                move_pen_to(x, 0);
                line_to(x + 2399, 2399);
            }
        });
        platform::flush_surface_changes();
        picture_ = surface_copy();
        scroll_ = qobject_cast<QScrollArea*>(platform::drawing_window_widget());
        ASSERT_NE(scroll_, nullptr);
        frame_ = platform::frame();
        frame_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
        test_support::process_events_for(20);
        ASSERT_GT(across()->maximum(), 1000);
        ASSERT_GT(down()->maximum(), 1000);
        across()->setValue(1000);
        down()->setValue(900);
    }

    void TearDown() override {
        EXPECT_TRUE(surface_copy() == picture_) << "the picture changed";
        SurfaceTest::TearDown();
    }

    QScrollBar* across() const { return scroll_->horizontalScrollBar(); }
    QScrollBar* down() const { return scroll_->verticalScrollBar(); }
    QPoint scrolled() const { return QPoint(across()->value(), down()->value()); }

    // A point of the viewport in the frame window's own coordinates, where events arrive.
    QPoint in_frame(QPoint viewport_point) const {
        return scroll_->viewport()->mapTo(frame_, viewport_point);
    }

    // The surface's pixel under a point of the viewport.
    QPoint surface_under(QPoint viewport_point) const {
        return platform::surface_widget()->mapFrom(scroll_->viewport(), viewport_point);
    }

    Qt::CursorShape cursor() const { return scroll_->viewport()->cursor().shape(); }

    void turn_wheel(QPoint viewport_point, int angle, Qt::KeyboardModifiers modifiers) {
        const QPoint at = in_frame(viewport_point);
        QWheelEvent wheel(at, frame_->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        // Delivered as QTest delivers its own: as the window system's, for only those go on to
        // the scroll area when the surface widget under the pointer lets them pass.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(frame_->windowHandle(), &wheel);
    }

    QImage picture_;
    QScrollArea* scroll_ = nullptr;
    QMainWindow* frame_ = nullptr;
};

TEST_F(PanningTest, DraggingMovesTheSurfaceUnderThePointerWithAClosedHand) {
    QWindow* window = frame_->windowHandle();
    const QPoint start(300, 200);
    const QPoint held = surface_under(start);
    const QPoint scrolled_at_start = scrolled();
    EXPECT_NE(cursor(), Qt::ClosedHandCursor);
    QTest::mousePress(window, Qt::LeftButton, {}, in_frame(start));
    EXPECT_EQ(cursor(), Qt::ClosedHandCursor) << "while dragging";
    const QPoint moves[] = {{-5, 0}, {-150, -100}, {120, 90}, {0, -170}, {250, 0}};
    for (QPoint moved : moves) {
        SCOPED_TRACE(testing::Message() << "moved by " << moved.x() << ", " << moved.y());
        QTest::mouseMove(window, in_frame(start + moved));
        EXPECT_EQ(scrolled(), scrolled_at_start - moved);
        EXPECT_EQ(surface_under(start + moved), held) << "the same pixel stays under the pointer";
        EXPECT_EQ(cursor(), Qt::ClosedHandCursor);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, in_frame(start + moves[4]));
    EXPECT_NE(cursor(), Qt::ClosedHandCursor) << "after the drag";
    const QPoint left_at = scrolled();
    QTest::mouseMove(window, in_frame(start));
    EXPECT_EQ(scrolled(), left_at) << "a move without the button pans nothing";

    // Past the surface's edges the view stops at them, and the drag goes on from there.
    QTest::mousePress(window, Qt::LeftButton, {}, in_frame(start));
    QTest::mouseMove(window, in_frame(start + QPoint(3000, 3000)));
    EXPECT_EQ(scrolled(), QPoint(0, 0));
    QTest::mouseMove(window, in_frame(start - QPoint(3000, 3000)));
    EXPECT_EQ(scrolled(), QPoint(across()->maximum(), down()->maximum()));
    QTest::mouseMove(window, in_frame(start + QPoint(10, 20)));
    QTest::mouseRelease(window, Qt::LeftButton, {}, in_frame(start + QPoint(10, 20)));
    EXPECT_EQ(scrolled(), left_at - QPoint(10, 20));
}

// No click in the drawing window changes the picture or pans it; only the left button drags.
TEST_F(PanningTest, ClicksAndOtherButtonsNeitherDrawNorPan) {
    QWindow* window = frame_->windowHandle();
    const QPoint at(250, 180);
    const QPoint scrolled_at_start = scrolled();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(testing::Message() << "button " << button);
        QTest::mouseClick(window, button, {}, in_frame(at));
        QTest::mouseDClick(window, button, {}, in_frame(at));
        QTest::mouseClick(window, button, Qt::ShiftModifier | Qt::ControlModifier, in_frame(at));
        EXPECT_EQ(scrolled(), scrolled_at_start);
        EXPECT_NE(cursor(), Qt::ClosedHandCursor);
    }
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(testing::Message() << "dragging with button " << button);
        QTest::mousePress(window, button, {}, in_frame(at));
        QTest::mouseMove(window, in_frame(at - QPoint(100, 60)));
        QTest::mouseRelease(window, button, {}, in_frame(at - QPoint(100, 60)));
        EXPECT_EQ(scrolled(), scrolled_at_start);
        // Whatever a context menu the button opened, it goes again.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    test_support::process_events_for(20);
    platform::flush_surface_changes();
}

TEST_F(PanningTest, TheWheelScrollsDownAndWithShiftAcross) {
    const QPoint at(200, 150);
    const QPoint scrolled_at_start = scrolled();
    turn_wheel(at, -120, Qt::NoModifier); // one notch towards the user
    const int notch = down()->value() - scrolled_at_start.y();
    EXPECT_GT(notch, 0) << "the wheel scrolls down";
    EXPECT_EQ(across()->value(), scrolled_at_start.x());
    turn_wheel(at, 120, Qt::NoModifier);
    EXPECT_EQ(scrolled(), scrolled_at_start);

    turn_wheel(at, -120, Qt::ShiftModifier);
    EXPECT_EQ(scrolled(), scrolled_at_start + QPoint(notch, 0)) << "Shift scrolls across";
    turn_wheel(at, 240, Qt::ShiftModifier);
    EXPECT_EQ(scrolled(), scrolled_at_start - QPoint(notch, 0));
}

TEST_F(PanningTest, KeysScrollWhenTheDrawingWindowHasTheFocus) {
    QWindow* window = frame_->windowHandle();
    // A click gives the drawing window the focus, and leaves the view where it was.
    const QPoint scrolled_at_start = scrolled();
    QTest::mouseClick(window, Qt::LeftButton, {}, in_frame(QPoint(100, 100)));
    ASSERT_EQ(QApplication::focusWidget(), scroll_);
    ASSERT_EQ(scrolled(), scrolled_at_start);
    const int step_across = across()->singleStep();
    const int step_down = down()->singleStep();
    const int page = down()->pageStep();
    ASSERT_GT(step_across, 0);
    ASSERT_GT(step_down, 0);
    ASSERT_GT(page, step_down);
    struct Press {
        Qt::Key key;
        QPoint moved; // the view's move
    };
    const Press presses[] = {
        {Qt::Key_Down, {0, step_down}}, {Qt::Key_Right, {step_across, 0}},
        {Qt::Key_Up, {0, -step_down}},  {Qt::Key_Left, {-step_across, 0}},
        {Qt::Key_PageDown, {0, page}},  {Qt::Key_PageUp, {0, -page}},
        {Qt::Key_PageUp, {0, -page}},   {Qt::Key_PageDown, {0, page}},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(testing::Message() << "key " << press.key);
        const QPoint before = scrolled();
        QTest::keyClick(window, press.key);
        const QPoint expected(std::clamp(before.x() + press.moved.x(), 0, across()->maximum()),
                              std::clamp(before.y() + press.moved.y(), 0, down()->maximum()));
        EXPECT_EQ(scrolled(), expected);
        EXPECT_NE(scrolled(), before);
    }
}

// ---------------------------------------------------------------------------------------------
// The hand-over of the surface between a drawing thread and the window thread.

TEST_F(SurfaceTest, ReadersGetTheSurfaceWhileAThreadKeepsDrawing) {
    start_drawing(300, 200);
    std::atomic<bool> stop{false};
    std::atomic<long> lines{0};
    // Each pass over the rows takes the other colour, so that a row caught half drawn shows two.
    std::thread drawer([&] {
        for (int pass = 0; !stop.load(std::memory_order_relaxed); ++pass) {
            set_pen_colour(pass % 2 == 0 ? rgb(230, 140, 140) : rgb(0, 0, 120));
            for (int y = 0; y < 200; ++y) {
                move_pen_to(0, y);
                line_to(299, y);
                lines.fetch_add(1, std::memory_order_relaxed);
            }
        }
    });
    // Every read sees whole rows only: the drawer never writes while a reader has the surface.
    // Between two reads the drawer draws at least a line, so that the reads meet it all over.
    int reads = 0;
    int torn_rows = 0;
    const long lines_at_start = lines.load();
    while (reads < 1000 || lines.load() < lines_at_start + 2000) {
        long lines_at_read = 0;
        {
            const platform::SurfaceReadLock lock;
            lines_at_read = lines.load();
            const QImage image = platform::copy_surface(lock);
            for (int y = 0; y < image.height(); ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                if (std::count(row, row + image.width(), row[0]) != image.width())
                    ++torn_rows;
            }
        }
        ++reads;
        while (lines.load() == lines_at_read)
            std::this_thread::yield();
    }
    stop = true;
    drawer.join();
    EXPECT_EQ(torn_rows, 0) << "rows half drawn in " << reads << " reads";
}

TEST_F(SurfaceTest, RepaintsDoNotWaitForAThreadThatKeepsTheSurfaceWithoutRunning) {
    start_drawing(200, 150);
    platform::flush_surface_changes();
    ASSERT_TRUE(test_support::wait_until([] { return shown_at(40, 80) == black; }, 2000))
        << "the new surface did not show";
    // A line whose repaint is due when the drawer takes the surface.
    draw([] {
        move_pen_to(20, 80);
        line_to(60, 80);
    });
    platform::flush_surface_changes();

    // The drawer draws a line and then has the surface without drawing again, as a thread does
    // that the system keeps off its CPU, until the window thread has gone on for a while.
    std::mutex mutex;
    std::condition_variable turn;
    bool drawn = false;
    bool window_went_on = false;
    bool drawer_gave_up = false;
    std::thread drawer([&] {
        move_pen_to(20, 30);
        line_to(60, 30);
        std::unique_lock lock(mutex);
        drawn = true;
        turn.notify_all();
        drawer_gave_up =
            !turn.wait_for(lock, std::chrono::seconds(10), [&] { return window_went_on; });
    });
    {
        std::unique_lock lock(mutex);
        turn.wait(lock, [&] { return drawn; });
    }
    platform::surface_widget()->repaint();
    test_support::process_events_for(100); // several rounds of the repaint timer
    {
        std::lock_guard lock(mutex);
        window_went_on = true;
        turn.notify_all();
    }
    drawer.join(); // and releases the surface on its way out
    EXPECT_FALSE(drawer_gave_up) << "the window thread waited for the drawer";

    // Both lines show within a few rounds once the drawer has released the surface, the first one
    // too, although its changes had been taken before the drawer took the surface.
    EXPECT_TRUE(test_support::wait_until(
        [] { return shown_at(40, 30) == pen && shown_at(40, 80) == pen; }, 2000));
    EXPECT_EQ(shown_at(40, 50), black);
}

TEST_F(SurfaceTest, AThreadThatEndsWithTheSurfaceTakenReleasesIt) {
    start_drawing(20, 20);
    std::thread drawer([] {
        move_pen_to(0, 0);
        line_to(19, 0);
    });
    drawer.join();
    // Would wait forever if the thread had taken the lock with it.
    EXPECT_EQ(pen_pixels(surface_copy()).size(), 20u);
}

TEST_F(SurfaceTest, ReadLocksNestAndADrawingThreadThatReadsReleasesItsHoldFirst) {
    start_drawing(20, 20);
    draw([] {
        move_pen_to(0, 5);
        line_to(19, 5);
        // Reading in the middle of a drawing would wait for the surface this thread has taken.
        EXPECT_EQ(test_support::surface_pixel(10, 5), pen);
        line_to(19, 19);
    });
    {
        const platform::SurfaceReadLock lock;
        // A nested lock, patient or not, has the surface at once, and closing it keeps the outer.
        {
            const platform::SurfaceReadLock nested(std::chrono::microseconds(0));
            ASSERT_TRUE(nested.taken());
            EXPECT_EQ(platform::copy_surface(nested, QRect(10, 5, 1, 1)).pixel(0, 0), pen);
        }
        EXPECT_EQ(platform::surface_size(lock), QSize(20, 20));
    }
    // The outermost lock released the surface: a drawing thread takes it again.
    draw([] {
        move_pen_to(0, 0);
        line_to(0, 19);
    });
    EXPECT_EQ(pen_pixels(surface_copy()).size(), 20u + 14u + 19u);
}

TEST(SurfaceDeathTest, TheWindowThreadDrawingIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(line_to(0, 0), "only the program thread draws");
    EXPECT_DEATH(clear_window(0), "only the program thread draws");
}

TEST_F(SurfaceTest, ACopyKeptByAReaderDoesNotChangeWithLaterDrawing) {
    start_drawing(10, 10);
    const QImage kept = surface_copy();
    draw([] {
        move_pen_to(0, 0);
        line_to(9, 9);
    });
    EXPECT_EQ(kept.pixel(5, 5), black);
    EXPECT_EQ(surface_copy().pixel(5, 5), pen);
}

// ---------------------------------------------------------------------------------------------
// The message box.

TEST(MessageBox, ShowsTextAndCaptionWithOneOkButtonAndWaitsForIt) {
    std::atomic<bool> returned{false};
    QString text, caption;
    int buttons = -1;
    QMessageBox::Icon icon = QMessageBox::Warning;
    bool modal = false;
    QWidget* parent = nullptr;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        closer.stop();
        text = box->text();
        caption = box->windowTitle();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        modal = box->isModal();
        parent = box->parentWidget();
        // The caller is still waiting while the box is open.
        EXPECT_FALSE(returned.load());
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(5);
    std::int32_t result = -1;
    test_support::run_on_program_thread([&] {
        result = message_box(u"Новый Дракон построен", u"KSORTA", message_box_ok);
        returned = true;
    });
    EXPECT_EQ(text, shown(u"Новый Дракон построен"));
    EXPECT_EQ(caption, QStringLiteral("KSORTA"));
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, platform::frame());
    EXPECT_EQ(result, 1);
}

TEST(AboutText, KeepsLinesAndDropsTrailingBlanks) {
    set_about_text(u"Дракон Ксорта версия 2.1\rsecond line   ");
    EXPECT_EQ(platform::about_text(), shown(u"Дракон Ксорта версия 2.1\rsecond line"));
    std::u16string long_text(600, u'x');
    set_about_text(long_text);
    EXPECT_EQ(platform::about_text().size(), 512);
}

} // namespace

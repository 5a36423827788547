// The whole program in one process, driven through its menus and dialogs: start-up, the idle and
// drawing menu states, "Новый" with "Отмена" and "Построить", and "Остановить" before and during a
// drawing.
#include "app/program_state.h"
#include "dialogs/dialog_templates.h"
#include "platform/frame.h"
#include "platform/runtime.h"
#include "platform/standard_commands.h"
#include "platform/surface_view.h"
#include "tests/expected_dragon.h"
#include "tests/program_driver.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace program_driver;

constexpr int dragon_menu = 1, help_menu = 2;
constexpr int new_item = 1, stop_item = 2, save_item = 6, print_item = 7;

struct MenuStateCase {
    bool new_enabled, stop_enabled, save_enabled, print_enabled;
};
constexpr MenuStateCase idle{true, false, true, true};
constexpr MenuStateCase drawing{false, true, false, false};

void expect_menu_state(const MenuStateCase& state, const char* moment) {
    EXPECT_EQ(item_enabled(dragon_menu, new_item), state.new_enabled) << moment;
    EXPECT_EQ(item_enabled(dragon_menu, stop_item), state.stop_enabled) << moment;
    EXPECT_EQ(item_enabled(dragon_menu, save_item), state.save_enabled) << moment;
    EXPECT_EQ(item_enabled(dragon_menu, print_item), state.print_enabled) << moment;
}

// The parameters dialog opened by "Новый", with the shown values set before it opens.
QWidget* open_parameters_dialog(int folds, int edge) {
    on_window([=] {
        fold_count_shown = folds;
        edge_length_shown = edge;
    });
    choose(dragon_menu, new_item);
    return wait_for_modal();
}

void pause_for(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The dragon that the preset of "2 Mb" draws one way.
ExpectedDragon preset_dragon(int folds, int edge, QRgb pen = dark_green) {
    return ExpectedDragon{1600, 1200, folds, edge, false, 1, 350, 350, grey, pen};
}

using test_support::surface_pixel;

class Program : public testing::Test {
protected:
    static void SetUpTestSuite() { start_program(0); } // "Дальше" without another size
    void TearDown() override {
        as_user([] { ASSERT_TRUE(wait_until_idle()); });
    }
};

struct MenuEntryCase {
    int menu, item;
    const char16_t* text; // null: a separator
    bool enabled;
};

TEST_F(Program, StartsWithTheMenuTableInItsIdleStateAndNoStatusBar) {
    const MenuEntryCase entries[] = {
        {1, 0, u"Дракон", true},
        {1, 1, u"Новый", true},
        {1, 2, u"Остановить", false},
        {1, 3, nullptr, true},
        {1, 4, u"Полный экран    Alt+Enter", true},
        {1, 5, nullptr, true},
        {1, 6, u"Сохранить", true},
        {1, 7, u"Печать", true},
        {1, 8, nullptr, true},
        {1, 9, u"Выход", true},
        {2, 0, u"Help", true},
        {2, 1, u"Что это?", true},
        {2, 2, nullptr, true},
        {2, 3, u"О программе", true},
    };
    for (const MenuEntryCase& entry : entries) {
        QAction* action = menu_item(entry.menu, entry.item);
        ASSERT_NE(action, nullptr) << entry.menu << "/" << entry.item;
        if (entry.text == nullptr) {
            EXPECT_TRUE(action->isSeparator()) << entry.menu << "/" << entry.item;
        } else {
            EXPECT_EQ(action->text(), QString::fromUtf16(entry.text));
            EXPECT_EQ(action->isEnabled(), entry.enabled) << action->text().toStdString();
        }
    }
    EXPECT_EQ(menu_item(1, 10), nullptr);
    EXPECT_EQ(menu_item(2, 4), nullptr);
    EXPECT_EQ(menu_item(3, 0), nullptr);

    QMainWindow* frame = platform::frame();
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
    for (QStatusBar* bar : frame->findChildren<QStatusBar*>())
        EXPECT_FALSE(bar->isVisible());
}

TEST_F(Program, AppliesThePresetOfTheDefaultAnswerAndPaintsTheSurfaceGrey) {
    EXPECT_EQ(video_choice, 3);
    EXPECT_EQ(screen_width, 1600);
    EXPECT_EQ(screen_height, 1200);
    EXPECT_EQ(fold_count, 20);
    EXPECT_EQ(fold_count_shown, 20);
    EXPECT_EQ(edge_length, 1);
    EXPECT_EQ(edge_length_shown, 1);
    EXPECT_EQ(colour_choice, 2);
    EXPECT_EQ(multicolour, 0);
    EXPECT_EQ(alternating_turns, 0);
    EXPECT_EQ(draw_request.load(), 0);
    EXPECT_EQ(std::u16string(window_title.view()), u"Дракон Ксорта - 1600 на 1200");

    const QList<QMdiSubWindow*> windows = platform::frame()->findChildren<QMdiSubWindow*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->windowTitle(), QString::fromUtf16(u"Дракон Ксорта - 1600 на 1200"));
    EXPECT_TRUE(windows[0]->windowState() & Qt::WindowMaximized);

    const QImage surface = surface_copy();
    ASSERT_EQ(surface.size(), QSize(1600, 1200));
    QImage grey_surface(surface.size(), QImage::Format_RGB32);
    grey_surface.fill(grey);
    EXPECT_TRUE(surface == grey_surface);
}

TEST_F(Program, CancelLeavesEverythingIdleAndDrawsNothing) {
    as_user([] {
        const QImage before = surface_copy();
        QWidget* dialog = open_parameters_dialog(5, 3);
        ASSERT_NE(dialog, nullptr);
        click_control(dialog, cancel_button);
        ASSERT_TRUE(wait_until([] { return QApplication::activeModalWidget() == nullptr; }));
        expect_menu_state(idle, "after Отмена");
        EXPECT_EQ(draw_request.load(), 0);
        pause_for(400); // longer than one look of the idle loop
        EXPECT_TRUE(surface_copy() == before);
        EXPECT_EQ(draw_request.load(), 0);
    });
}

TEST_F(Program, BuildDrawsTheWholeSequenceAndAnnouncesItOnce) {
    as_user([] {
        QWidget* dialog = open_parameters_dialog(12, 3);
        ASSERT_NE(dialog, nullptr);
        click_control(dialog, build_button);
        // The command goes on after the click: the drawing state comes before the build, in the
        // same turn of the window thread, so once it shows, the whole sequence is there.
        ASSERT_TRUE(wait_until([] {
            return !menu_item(dragon_menu, new_item)->isEnabled() &&
                   menu_item(dragon_menu, stop_item)->isEnabled() &&
                   !menu_item(dragon_menu, save_item)->isEnabled() &&
                   !menu_item(dragon_menu, print_item)->isEnabled();
        })) << "no drawing state after Построить";
        EXPECT_EQ(on_window([] { return range_last; }), 1 << 12)
            << "the request went up before the whole sequence was built";

        QWidget* box = wait_for_modal();
        ASSERT_EQ(box, completion_box());
        expect_menu_state(drawing, "while the completion box is open");
        EXPECT_TRUE(surface_copy() == expected_dragon(preset_dragon(12, 3)));
        close_message_box(box);

        ASSERT_TRUE(wait_until_idle());
        expect_menu_state(idle, "after the box is closed");
        EXPECT_TRUE(no_completion_box_for(700)) << "a second box for one drawing";
        EXPECT_EQ(on_window([] { return fold_count; }), 12);
    });
}

TEST_F(Program, StopBeforeTheIdleLoopLooksDropsTheRequest) {
    as_user([] {
        const QImage before = surface_copy();
        QWidget* dialog = open_parameters_dialog(9, 2);
        ASSERT_NE(dialog, nullptr);
        build_and_stop_at_once(dialog);
        ASSERT_TRUE(wait_until_idle());
        expect_menu_state(idle, "after the early stop");
        EXPECT_TRUE(no_completion_box_for(700));
        EXPECT_TRUE(surface_copy() == before) << "a dropped request was drawn";
    });
}

TEST_F(Program, StopDuringADrawingEndsItAfterTheCurrentEdgeWithoutTheBox) {
    as_user([] {
        on_window([] { colour_choice = 3; }); // pink, to tell the new edges from the old picture
        QWidget* dialog = open_parameters_dialog(23, 25);
        ASSERT_NE(dialog, nullptr);
        click_control(dialog, build_button);
        ASSERT_TRUE(wait_until([] { return surface_pixel(350, 350) == pink; }))
            << "the drawing did not start";
        choose(dragon_menu, stop_item);
        ASSERT_TRUE(wait_until_idle());
        expect_menu_state(idle, "after Остановить");
        EXPECT_TRUE(no_completion_box_for(700))
            << "the drawing was not stopped, or announced anyway";

        // What was drawn belongs to the dragon, on a cleared surface.
        const QImage partial = surface_copy();
        const QImage whole = expected_dragon(preset_dragon(23, 25, pink));
        long long drawn = 0, stray = 0;
        for (int y = 0; y < partial.height(); ++y) {
            for (int x = 0; x < partial.width(); ++x) {
                const QRgb got = partial.pixel(x, y);
                drawn += got == pink;
                stray += got != grey && (got != pink || whole.pixel(x, y) != pink);
            }
        }
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(stray, 0);
        on_window([] { colour_choice = 2; });
    });
}

TEST_F(Program, ADrawingGoesOnToItsEndWhileTheInfoDialogIsOpen) {
    as_user([] {
        on_window([] { multicolour = 1; }); // the white background tells the new drawing apart
        QWidget* dialog = open_parameters_dialog(23, 25);
        ASSERT_NE(dialog, nullptr);
        click_control(dialog, build_button);
        ASSERT_TRUE(wait_until([] { return surface_pixel(0, 0) == qRgb(255, 255, 255); }));

        choose(help_menu, 1);
        QWidget* info = wait_for_modal();
        ASSERT_NE(info, nullptr);
        ASSERT_NE(test_support::dialog_control(info, info_close_button), nullptr);
        // The drawing ends and is announced over the open dialog.
        ASSERT_TRUE(wait_until([] {
            return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        }));
        close_message_box(completion_box());
        ASSERT_TRUE(
            wait_until([] { return draw_request.load() == 0 && renderer_busy.load() == 0; }));
        expect_menu_state(idle, "after the drawing, with the info dialog still open");
        EXPECT_EQ(wait_for_modal(), info);
        click_control(info, info_close_button);
        ASSERT_TRUE(wait_until([] { return QApplication::activeModalWidget() == nullptr; }));
        on_window([] { multicolour = 0; });
    });
}

// Alt+Enter is the full-screen key of the frame. While a dialog or a message box is open it does
// nothing at all: it presses none of the window's buttons, and opens no full screen behind it.
TEST_F(Program, AltEnterInADialogOrMessageBoxPressesNothingAndOpensNoFullScreen) {
    struct Modal {
        const char* name;
        std::function<QWidget*()> open;
        std::function<void(QWidget*)> close;
    };
    const auto click_to_close = [](int control_id) {
        return [control_id](QWidget* modal) { click_control(modal, control_id); };
    };
    const Modal modals[] = {
        {"the info dialog",
         [] {
             choose(help_menu, 1);
             return wait_for_modal();
         },
         click_to_close(info_close_button)},
        {"the parameters dialog", [] { return open_parameters_dialog(4, 2); },
         click_to_close(cancel_button)},
        {"the About box",
         [] {
             choose(help_menu, 3);
             return wait_for_modal();
         },
         close_message_box},
        {"the completion box",
         [] {
             QWidget* dialog = open_parameters_dialog(4, 2);
             click_control(dialog, build_button);
             wait_until([] { return completion_box() != nullptr; });
             return completion_box();
         },
         close_message_box},
    };
    as_user([&] {
        for (const Modal& modal : modals) {
            SCOPED_TRACE(modal.name);
            QWidget* window = modal.open();
            ASSERT_NE(window, nullptr);
            QPointer<QWidget> still_there; // set and read on the window thread only
            on_window([&] {
                still_there = window;
                window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(window));
                QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::AltModifier);
                QTest::keyClick(window->windowHandle(), Qt::Key_Enter,
                                Qt::AltModifier | Qt::KeypadModifier);
            });
            pause_for(50);
            ASSERT_TRUE(on_window([&] {
                return still_there != nullptr && still_there->isVisible() &&
                       QApplication::activeModalWidget() == window;
            })) << "Alt+Enter closed it";
            EXPECT_EQ(on_window([] { return platform::full_screen_view(); }), nullptr);
            modal.close(window);
            ASSERT_TRUE(wait_until_idle());
        }
    });
    EXPECT_EQ(fold_count, 4);
}

TEST_F(Program, TitlesAndSeparatorsDoNothing) {
    as_user([] {
        const QImage before = surface_copy();
        on_window([] {
            const int entries[][2] = {{1, 0}, {1, 3}, {1, 5}, {1, 8}, {2, 0}, {2, 2}};
            for (const auto& entry : entries)
                menu_item(entry[0], entry[1])->trigger();
        });
        pause_for(50);
        EXPECT_FALSE(modal_open());
        EXPECT_EQ(draw_request.load(), 0);
        expect_menu_state(idle, "after titles and separators");
        EXPECT_TRUE(surface_copy() == before);
    });
}

} // namespace

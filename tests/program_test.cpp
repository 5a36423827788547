// The whole program in one process, driven through its menus and dialogs: start-up, the idle and
// drawing menu states, every item's own command, "Новый" with "Отмена" and "Построить", the order
// of the build and the request, "Остановить" before and during a drawing, and "Новый" right after
// "Остановить".
#include "app/program_state.h"
#include "app/start_up.h"
#include "dialogs/dialog_templates.h"
#include "platform/frame/frame.h"
#include "platform/process/runtime.h"
#include "platform/surface/full_screen_view.h"
#include "platform/surface/surface_view.h"
#include "tests/harness/dialogs.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/surface.h"
#include "tests/harness/test_frame.h"
#include "tests/harness/user.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace harness;

// The colours of the drawings here, as the model has them.
const QRgb grey = model_pixel(background_colour(Dragon{}));
const QRgb pink = model_pixel(single_colour(3));
const QRgb dark_blue = model_pixel(single_colour(4));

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

QString item_text(int menu, int item) {
    return on_window([=] { return menu_item(menu, item)->text(); });
}

// Looks at draw_request from a thread of its own, as fast as it can, and notes what the sequence
// holds at the first look that finds the request raised: the moment it goes up.
class RequestWatch {
public:
    struct AtTheRaise {
        bool raised = false;
        std::int32_t length = 0;
        std::int32_t first_break = -1;
    };

    RequestWatch(int order, std::uint8_t first_code)
        : watcher_([this, order, first_code] { watch(order, first_code); }) {}
    ~RequestWatch() {
        given_up_.store(true, std::memory_order_relaxed);
        if (watcher_.joinable())
            watcher_.join();
    }

    // Once the request has gone up, or after 20 seconds without it.
    AtTheRaise result() {
        if (watcher_.joinable())
            watcher_.join();
        return at_the_raise_;
    }

private:
    void watch(int order, std::uint8_t first_code) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (long look = 1; draw_request.load(std::memory_order_acquire) == 0; ++look) {
            if (given_up_.load(std::memory_order_relaxed))
                return;
            if (look % 4096 == 0 && std::chrono::steady_clock::now() > deadline)
                return;
        }
        at_the_raise_.raised = true;
        at_the_raise_.length = range_last;
        at_the_raise_.first_break = static_cast<std::int32_t>(first_break_of_the_turn_rule(
            {turn_table + 1, std::size_t{1} << order}, first_code, false));
    }

    std::atomic<bool> given_up_{false};
    AtTheRaise at_the_raise_;
    std::thread watcher_;
};

// The dragon that the preset of "2 Mb" draws one way, in the single colour of the choice.
QImage preset_dragon(int folds, int edge, int colour_choice = 2) {
    return as_image(expected_picture(Dragon{.video_choice = 3,
                                            .fold_count = folds,
                                            .edge_length = edge,
                                            .colour_choice = colour_choice}));
}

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
            EXPECT_EQ(action->text(), qt_text(entry.text));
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
    EXPECT_EQ(windows[0]->windowTitle(), qt_text(u"Дракон Ксорта - 1600 на 1200"));
    EXPECT_TRUE(windows[0]->windowState() & Qt::WindowMaximized);

    const QImage surface = surface_copy();
    ASSERT_EQ(surface.size(), QSize(1600, 1200));
    QImage grey_surface(surface.size(), QImage::Format_RGB32);
    grey_surface.fill(grey);
    EXPECT_TRUE(surface == grey_surface);
}

// Each item chosen in the menu bar, and what only its own command shows; the check closes it again.
// The items that the common desktops give a key have it.
struct ItemCommand {
    const char* name;
    int menu, item;
    std::function<void()> see_and_close; // on the user's thread
    QKeyCombination key = {};            // none: Qt::Key_unknown
};

// The modal window of a command, if it is of the class; null otherwise.
template <class Window>
Window* modal_of_class() {
    QWidget* modal = wait_for_modal();
    return on_window([=] { return qobject_cast<Window*>(modal); });
}

void reject(QDialog* dialog) {
    on_window([=] { dialog->reject(); });
}

const ItemCommand item_commands[] = {
    {"Новый", dragon_menu, new_item,
     [] {
         QWidget* dialog = wait_for_modal();
         ASSERT_NE(dialog, nullptr);
         ASSERT_TRUE(on_window([=] { return has_control(dialog, build_button); }))
             << "not the parameters dialog";
         click(dialog, cancel_button);
     },
     Qt::CTRL | Qt::Key_N},
    {"Полный экран    Alt+Enter", dragon_menu, full_screen_item,
     [] {
         ASSERT_TRUE(wait_until([] { return platform::full_screen_view() != nullptr; }))
             << "no full-screen view";
         on_window([] { platform::full_screen_view()->close(); });
         ASSERT_TRUE(wait_until([] { return platform::full_screen_view() == nullptr; }));
     }},
    {"Сохранить", dragon_menu, save_item,
     [] {
         QFileDialog* dialog = modal_of_class<QFileDialog>();
         ASSERT_NE(dialog, nullptr) << "no file dialog";
         EXPECT_EQ(on_window([=] { return dialog->nameFilters().value(0); }),
                   QStringLiteral("Bitmap Files(*.bmp)"));
         EXPECT_EQ(on_window([=] { return dialog->acceptMode(); }), QFileDialog::AcceptSave);
         reject(dialog);
     },
     Qt::CTRL | Qt::Key_S},
    {"Печать", dragon_menu, print_item,
     [] {
         QPrintDialog* dialog = modal_of_class<QPrintDialog>();
         ASSERT_NE(dialog, nullptr) << "no print dialog";
         reject(dialog);
     },
     Qt::CTRL | Qt::Key_P},
    {"Что это?", help_menu, info_item,
     [] {
         QWidget* dialog = wait_for_modal();
         ASSERT_NE(dialog, nullptr);
         ASSERT_TRUE(on_window([=] { return has_control(dialog, construction_label); }))
             << "not the info dialog";
         click(dialog, info_close_button);
     }},
    {"О программе", help_menu, about_item,
     [] {
         QMessageBox* box = modal_of_class<QMessageBox>();
         ASSERT_NE(box, nullptr) << "no message box";
         const QString title = on_window([=] { return box->windowTitle(); });
         const QString text = on_window([=] { return box->text(); });
         close_message_box(box);
         EXPECT_EQ(title, qt_text(u"О программе"));
         // The text that start-up gave the run time, line by line.
         EXPECT_EQ(text.section(u'\n', 0, 0), qt_text(u"Дракон Ксорта версия 2.1"));
         QString given = qt_text(about_text);
         EXPECT_EQ(text, given.replace(u'\r', u'\n'));
     }},
};

TEST_F(Program, EveryItemRunsItsOwnCommand) {
    QImage before;
    as_user([&] { before = surface_copy(); });
    for (const ItemCommand& command : item_commands) {
        SCOPED_TRACE(command.name);
        as_user([&] {
            ASSERT_EQ(item_text(command.menu, command.item), QString::fromUtf8(command.name));
            choose(command.menu, command.item);
            command.see_and_close();
            ASSERT_TRUE(commands_done());
        });
    }
    // And what each of them left: the program idle, nothing drawn.
    as_user([&] {
        expect_menu_state(idle, "after every item");
        EXPECT_EQ(draw_request.load(), 0);
        EXPECT_TRUE(surface_copy() == before);
    });
}

// The keys of the items, shown in the menu beside their texts, run the items' commands.
TEST_F(Program, EveryItemsKeyRunsItsCommand) {
    for (const ItemCommand& command : item_commands) {
        if (command.key == QKeyCombination())
            continue;
        SCOPED_TRACE(command.name);
        as_user([&] {
            // Compared as the menu writes them, so that a failure reads as keys.
            EXPECT_EQ(on_window([&] {
                          return menu_item(command.menu, command.item)->shortcut().toString();
                      }),
                      QKeySequence(command.key).toString());
            press_in_frame(command.key);
            command.see_and_close();
            ASSERT_TRUE(commands_done());
        });
    }
    EXPECT_EQ(on_window([] { return menu_item(dragon_menu, exit_item)->shortcut().toString(); }),
              QKeySequence(Qt::CTRL | Qt::Key_Q).toString());
}

// While a dragon is drawn, the keys of "Новый", "Сохранить" and "Печать" do nothing, as their
// grayed items do.
TEST_F(Program, KeysOfGrayedItemsDoNothingWhileADragonIsDrawn) {
    as_user([] {
        on_window([] { colour_choice = 4; }); // dark blue, as the renderer's first edge shows
        QWidget* dialog = open_parameters_dialog(23, 1);
        ASSERT_NE(dialog, nullptr);
        click(dialog, build_button);
        {
            // The renderer stands between two edges while the keys are pressed.
            const auto held = hold_surface_once_drawn({349, 350}, dark_blue);
            ASSERT_NE(held, nullptr);
            expect_menu_state(drawing, "while the dragon is drawn");
            for (const QKeyCombination key :
                 {Qt::CTRL | Qt::Key_N, Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::Key_P}) {
                press_in_frame(key);
                EXPECT_FALSE(modal_open()) << QKeySequence(key).toString().toStdString();
            }
        }
        choose(dragon_menu, stop_item);
        ASSERT_TRUE(wait_until_idle());
        on_window([] { colour_choice = 2; });
    });
}

using ProgramDeathTest = Program;

TEST_F(ProgramDeathTest, ExitEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(as_user([] {
                    ASSERT_EQ(item_text(dragon_menu, exit_item), qt_text(u"Выход"));
                    choose(dragon_menu, exit_item);
                    // Still here after the command had all the time it needs.
                    wait_until([] { return false; }, 5000);
                }),
                testing::ExitedWithCode(0), "");
}

TEST_F(ProgramDeathTest, CtrlQEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(as_user([] {
                    press_in_frame(Qt::CTRL | Qt::Key_Q);
                    wait_until([] { return false; }, 5000);
                }),
                testing::ExitedWithCode(0), "");
}

TEST_F(Program, CancelLeavesEverythingIdleAndDrawsNothing) {
    as_user([] {
        const QImage before = surface_copy();
        QWidget* dialog = open_parameters_dialog(5, 3);
        ASSERT_NE(dialog, nullptr);
        click(dialog, cancel_button);
        // A request would go up inside the command. Once the window thread is back from it, a
        // raised request stays up until its drawing ends, and an ended one leaves its box open.
        ASSERT_TRUE(commands_done());
        expect_menu_state(idle, "after Отмена");
        EXPECT_EQ(draw_request.load(), 0);
        EXPECT_TRUE(surface_copy() == before);
    });
}

TEST_F(Program, BuildDrawsTheWholeSequenceAndAnnouncesItOnce) {
    as_user([] {
        QWidget* dialog = open_parameters_dialog(18, 3);
        ASSERT_NE(dialog, nullptr);
        on_window([] { range_last = 0; }); // what no build leaves
        RequestWatch watch(18, 1);
        click(dialog, build_button);
        const RequestWatch::AtTheRaise at_the_raise = watch.result();
        ASSERT_TRUE(at_the_raise.raised) << "no request after Построить";
        EXPECT_EQ(at_the_raise.length, 1 << 18)
            << "the request went up before the whole sequence was built";
        EXPECT_EQ(at_the_raise.first_break, 0)
            << "the request went up before the whole sequence was built";

        QWidget* box = wait_for_modal();
        ASSERT_EQ(box, completion_box());
        expect_menu_state(drawing, "while the completion box is open");
        EXPECT_TRUE(surface_copy() == preset_dragon(18, 3));
        close_message_box(box);

        // Once the renderer is back in the idle loop with the request down, no second drawing can
        // start: only "Новый" raises a request.
        ASSERT_TRUE(wait_until_idle());
        expect_menu_state(idle, "after the box is closed");
        EXPECT_EQ(on_window([] { return fold_count; }), 18);
    });
}

TEST_F(Program, StopBeforeTheIdleLoopLooksDropsTheRequest) {
    as_user([] {
        const QImage before = surface_copy();
        QWidget* dialog = open_parameters_dialog(9, 2);
        ASSERT_NE(dialog, nullptr);
        build_and_stop_at_once(dialog);
        // Idle with the request down: a request that was not dropped stays up until it is drawn,
        // and then its box stays open.
        ASSERT_TRUE(wait_until_idle());
        expect_menu_state(idle, "after the early stop");
        EXPECT_TRUE(surface_copy() == before) << "a dropped request was drawn";
    });
}

TEST_F(Program, StopDuringADrawingEndsItAfterTheCurrentEdgeWithoutTheBox) {
    as_user([] {
        on_window([] { colour_choice = 3; }); // pink, to tell the new edges from the old picture
        QWidget* dialog = open_parameters_dialog(23, 25);
        ASSERT_NE(dialog, nullptr);
        click(dialog, build_button);
        {
            // The renderer stands between two edges while "Остановить" is chosen, so that the
            // drawing cannot end on its own first, however the threads are scheduled.
            const auto held = hold_surface_once_drawn({350, 350}, pink);
            ASSERT_NE(held, nullptr) << "the drawing did not start";
            choose(dragon_menu, stop_item);
        }
        // Idle: a drawing that went on would keep the request up for a long while, and one that
        // was announced would wait under its open box.
        ASSERT_TRUE(wait_until_idle()) << "the drawing was not stopped, or announced anyway";
        expect_menu_state(idle, "after Остановить");

        // What was drawn belongs to the dragon, on a cleared surface.
        const QImage partial = surface_copy();
        const QImage whole = preset_dragon(23, 25, 3);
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

TEST_F(Program, NewRightAfterAStopWaitsForTheRendererBeforeItsDialog) {
    as_user([] {
        on_window([] { colour_choice = 4; }); // dark blue, which no other drawing here leaves
        QWidget* dialog = open_parameters_dialog(23, 1);
        ASSERT_NE(dialog, nullptr);
        click(dialog, build_button);
        {
            // The renderer stands between its first edge, which ends at 349, 350, and its next.
            const auto held = hold_surface_once_drawn({349, 350}, dark_blue);
            ASSERT_NE(held, nullptr);
            on_window([] {
                fold_count_shown = 12;
                edge_length_shown = 3;
            });
            choose(dragon_menu, stop_item);
            choose(dragon_menu, new_item);
            // "Новый" either waits in a loop of its own or has opened its dialog already.
            ASSERT_TRUE(wait_until([] {
                return QApplication::activeModalWidget() != nullptr ||
                       QThread::currentThread()->loopLevel() > 0;
            })) << "Новый did not run";
            EXPECT_EQ(on_window([] { return QApplication::activeModalWidget(); }), nullptr)
                << "the parameters dialog opened while the renderer still held the sequence";
            EXPECT_EQ(renderer_busy.load(), 1);
        }
        // Released, the renderer draws one more edge, finds the request lowered and lets go.
        QWidget* next = wait_for_modal();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(renderer_busy.load(), 0) << "the dialog came before the renderer let go";
        EXPECT_EQ(draw_request.load(), 0);
        ASSERT_TRUE(on_window([=] { return has_control(next, build_button); }));
        click(next, green_button);
        click(next, build_button);

        // The new drawing is the new dragon alone, announced once.
        QWidget* box = wait_for_modal();
        ASSERT_EQ(box, completion_box());
        EXPECT_TRUE(surface_copy() == preset_dragon(12, 3));
        close_message_box(box);
        ASSERT_TRUE(wait_until_idle());
        expect_menu_state(idle, "after the new drawing");
    });
}

TEST_F(Program, ADrawingGoesOnToItsEndWhileTheInfoDialogIsOpen) {
    as_user([] {
        on_window([] { multicolour = 1; }); // the white background tells the new drawing apart
        QWidget* dialog = open_parameters_dialog(23, 25);
        ASSERT_NE(dialog, nullptr);
        click(dialog, build_button);
        QWidget* info = nullptr;
        {
            // The renderer stands between two edges of the new drawing until the dialog is open,
            // so that the drawing is still under way when it opens, however the threads are
            // scheduled.
            const auto held = hold_surface_once_drawn({0, 0}, qRgb(255, 255, 255));
            ASSERT_NE(held, nullptr) << "the drawing did not start";
            choose(help_menu, 1);
            info = wait_for_modal();
            ASSERT_NE(info, nullptr);
            ASSERT_TRUE(on_window([=] { return has_control(info, info_close_button); }));
            EXPECT_EQ(draw_request.load(), 1) << "the drawing ended before the dialog opened";
        }
        // The drawing ends and is announced over the open dialog.
        ASSERT_TRUE(wait_until([] {
            return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        }));
        close_message_box(completion_box());
        ASSERT_TRUE(
            wait_until([] { return draw_request.load() == 0 && renderer_busy.load() == 0; }));
        expect_menu_state(idle, "after the drawing, with the info dialog still open");
        EXPECT_EQ(wait_for_modal(), info);
        click(info, info_close_button);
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
        return [control_id](QWidget* modal) { click(modal, control_id); };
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
             click(dialog, build_button);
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
            // Whatever the keys set off has run once the window thread has served its queue.
            on_window([] { QCoreApplication::processEvents(); });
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
        on_window([] {}); // after whatever the triggers may have posted
        EXPECT_FALSE(modal_open());
        EXPECT_EQ(draw_request.load(), 0);
        expect_menu_state(idle, "after titles and separators");
        EXPECT_TRUE(surface_copy() == before);
    });
}

} // namespace

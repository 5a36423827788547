// The frame's menus: the program's menus and items with their texts and keys exactly, without
// mnemonics, numbered among the program's own beside the platform's "Вид", each flag applied, items
// that do not exist left alone, from the program thread too, the routines run, Alt+Enter for the
// full-screen item, the items' keys, and F10.
#include "platform/frame/frame.h"
#include "platform/test_access.h"
#include "platform/window_services.h"
#include "tests/harness/surface.h"
#include "tests/harness/test_frame.h"
#include "tests/harness/texts.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <iterator>
#include <utility>
#include <vector>

namespace {

using namespace harness;

const auto* const environment = testing::AddGlobalTestEnvironment(new TestFrameEnvironment);

TEST(MenuBar, HoldsTheAppendedMenusWithTheirTextsExactly) {
    const std::vector<QMenu*> menus = menus_in_bar();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0]->title(), qt_text(u"Дракон"));
    EXPECT_EQ(menus[1]->title(), qt_text(u"Help"));

    struct Expected {
        int menu, item;
        const char16_t* text; // null: a separator
        bool enabled;
        const char* key = ""; // as a desktop writes it
    };
    // The tests' menu table runs routines of its own where the program's runs the standard
    // commands, which would give their items their keys; "Новый" has the program's key.
    const Expected expected[] = {
        {1, 1, u"Новый", true, "Ctrl+N"},
        {1, 2, u"Остановить", false},
        {1, 3, nullptr, true},
        {1, 4, u"Полный экран    Alt+Enter", true},
        {1, 5, nullptr, true},
        {1, 6, u"Сохранить", true},
        {1, 7, u"Печать", true},
        {1, 8, nullptr, true},
        {1, 9, u"Выход", true},
        {2, 1, u"Что это?", true},
        {2, 2, nullptr, true},
        {2, 3, u"О программе", true},
    };
    for (const Expected& item : expected) {
        SCOPED_TRACE(testing::Message() << "menu " << item.menu << " item " << item.item);
        QAction* action = menu_item(item.menu, item.item);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action, platform::program_menu_item(item.menu, item.item));
        if (item.text == nullptr) {
            EXPECT_TRUE(action->isSeparator());
            continue;
        }
        EXPECT_FALSE(action->isSeparator());
        EXPECT_EQ(action->text(), qt_text(item.text));
        EXPECT_EQ(action->isEnabled(), item.enabled);
        // The keys of the full-screen item are not shown a second time beside its text.
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText),
                  QString::fromUtf8(item.key));
    }
    EXPECT_EQ(menus[0]->actions().size(), 9);
    EXPECT_EQ(menus[1]->actions().size(), 3);
}

// The platform's own "Вид" stands between the program's first menu and its second, outside
// their numbering, with its zoom items and their keys as Qt shows them, and the slow drawing as a
// check item, unchecked.
TEST(MenuBar, TheViewMenuStandsAfterTheFirstMenuOutsideTheNumbering) {
    QList<QMenu*> bar;
    for (QAction* action : platform::frame()->menuBar()->actions()) {
        if (action->menu() != nullptr)
            bar.append(action->menu());
    }
    ASSERT_GE(bar.size(), 3);
    EXPECT_EQ(bar[0], platform::program_menu(1));
    EXPECT_EQ(bar[1], platform::view_menu());
    EXPECT_EQ(bar[2], platform::program_menu(2));
    ASSERT_NE(platform::view_menu(), nullptr);
    EXPECT_EQ(platform::view_menu()->title(), qt_text(u"Вид"));

    struct Expected {
        const char16_t* text; // null: a separator
        QList<QKeySequence> keys;
    };
    const Expected expected[] = {
        {u"Крупнее",
         {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}},
        {u"Мельче", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
        {u"Весь рисунок", {QKeySequence(Qt::CTRL | Qt::Key_0)}},
        {u"Один к одному", {QKeySequence(Qt::CTRL | Qt::Key_1)}},
        {nullptr, {}},
        {u"Рисовать медленно", {}},
    };
    const QList<QAction*> items = platform::view_menu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype index = 0; index < items.size(); ++index) {
        SCOPED_TRACE(testing::Message() << "item " << index + 1);
        const Expected& item = expected[index];
        EXPECT_EQ(items[index]->isSeparator(), item.text == nullptr);
        if (item.text == nullptr)
            continue;
        EXPECT_EQ(items[index]->text(), qt_text(item.text));
        EXPECT_EQ(items[index]->shortcuts(), item.keys);
        EXPECT_TRUE(items[index]->isEnabled());
    }
    EXPECT_EQ(items[0]->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Ctrl++"));
    EXPECT_TRUE(items.back()->isCheckable());
    EXPECT_FALSE(items.back()->isChecked());
}

// Opens a menu one past the last; returns its number.
int open_new_menu(text_view title) {
    const int menu = static_cast<int>(menus_in_bar().size()) + 1;
    EXPECT_TRUE(append_menu_item(menu, menu_enabled, title, count_title));
    return menu;
}

TEST(MenuBar, ShowsTextsWithoutMnemonics) {
    const int number = open_new_menu(u"Tools & more");
    ASSERT_TRUE(append_menu_item(number, menu_enabled, u"Save & close", command_none));
    QMenu* menu = platform::program_menu(number);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, menus_in_bar().back());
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
    QAction* save = menu_item(1, 6);
    ASSERT_NE(save, nullptr);
    ASSERT_EQ(save->text(), qt_text(u"Сохранить"));
    EXPECT_TRUE(set_menu_item_flags(1, 6, menu_grayed));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(menu_item(1, 7)->isEnabled());
    EXPECT_TRUE(set_menu_item_flags(1, 6, menu_enabled));
    EXPECT_TRUE(save->isEnabled());
}

TEST(MenuBar, AppliesEachFlag) {
    const int menu = open_new_menu(u"Flags");
    ASSERT_TRUE(append_menu_item(menu, menu_enabled, u"Target", command_none));
    QAction* target = platform::program_menu_item(menu, 1);
    ASSERT_NE(target, nullptr);
    // The steps act on one item in order, so each row gives the state left by all the steps so
    // far. Enabling and checking are independent: unchecking a grayed item leaves it grayed, and
    // checking an enabled one leaves it enabled.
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
    // This comes last because it turns the item under test into a separator. The same action
    // object is changed, so target still points to it.
    EXPECT_TRUE(set_menu_item_flags(menu, 1, menu_separator));
    EXPECT_TRUE(target->isSeparator());
}

TEST(MenuBar, LeavesItemsThatDoNotExistAlone) {
    const std::pair<int, int> missing[] = {{1, 0}, {1, 10}, {0, 1}, {99, 1}, {-1, 2}, {2, 99}};
    for (auto [menu, item] : missing)
        EXPECT_FALSE(set_menu_item_flags(menu, item, menu_grayed)) << menu << ", " << item;
    for (int item = 1; item <= 9; ++item) {
        const bool stop = item == 2;
        EXPECT_EQ(menu_item(1, item)->isEnabled(), !stop) << item;
    }
    // A menu two past the last cannot be opened, and menu 0 never exists.
    const int menus_before = static_cast<int>(menus_in_bar().size());
    EXPECT_FALSE(append_menu_item(menus_before + 2, menu_enabled, u"Too far", command_none));
    EXPECT_FALSE(append_menu_item(0, menu_enabled, u"None", command_none));
    EXPECT_EQ(static_cast<int>(menus_in_bar().size()), menus_before);
}

TEST(MenuBar, WorksFromTheProgramThread) {
    bool appended = false;
    run_on_program_thread([&] {
        set_menu_item_flags(1, 2, menu_enabled);
        set_menu_item_flags(1, 1, menu_grayed);
        appended = append_menu_item(2, menu_enabled, u"From the program", command_none);
    });
    EXPECT_TRUE(menu_item(1, 2)->isEnabled());
    EXPECT_FALSE(menu_item(1, 1)->isEnabled());
    EXPECT_TRUE(appended);
    ASSERT_NE(menu_item(2, 4), nullptr);
    EXPECT_EQ(menu_item(2, 4)->text(), QStringLiteral("From the program"));
    run_on_program_thread([] {
        set_menu_item_flags(1, 1, menu_enabled);
        set_menu_item_flags(1, 2, menu_grayed);
    });
    EXPECT_TRUE(menu_item(1, 1)->isEnabled());
    EXPECT_FALSE(menu_item(1, 2)->isEnabled());
}

TEST(MenuBar, RunsAnItemsRoutineWithItsStateButNeverATitles) {
    const int before = new_calls;
    menu_item(1, 1)->trigger();
    EXPECT_EQ(new_calls, before + 1);
    EXPECT_EQ(last_item_state & (menu_enabled | menu_grayed), menu_enabled);
    // Choosing a title opens its menu; the title's routine is never run.
    menus_in_bar()[0]->menuAction()->trigger();
    menus_in_bar()[1]->menuAction()->trigger();
    EXPECT_EQ(title_calls, 0);
}

// The full-screen command's view, if the command opened one: every visible top-level widget
// that is not the frame.
std::vector<QWidget*> other_windows() {
    // The caller gets a list of its own, so it can close the windows while going through it.
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != platform::frame() && widget->isVisible() && widget->isWindow() &&
            qobject_cast<QMenu*>(widget) == nullptr)
            windows.push_back(widget);
    }
    return windows;
}

TEST(MenuBar, AltEnterRunsTheFullScreenItemWhileItIsEnabled) {
    QAction* full_screen = menu_item(1, 4);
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

// The frame, active, as a user at it has it.
void activate_frame() {
    QMainWindow* frame = platform::frame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
}

// An item's key chooses it while it is enabled, from anywhere in the frame, and does nothing
// while it is grayed.
TEST(MenuBar, AnItemsKeyChoosesItWhileItIsEnabled) {
    activate_frame();
    QMainWindow* frame = platform::frame();
    const int before = new_calls;
    QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(new_calls, before + 1);
    ASSERT_TRUE(set_menu_item_flags(1, 1, menu_grayed));
    QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(new_calls, before + 1) << "the grayed item was chosen";
    ASSERT_TRUE(set_menu_item_flags(1, 1, menu_enabled));
    QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(new_calls, before + 2);
    // N alone is no key of the menus.
    QTest::keyClick(frame, Qt::Key_N);
    EXPECT_EQ(new_calls, before + 2);
}

// F10 opens the first menu with its first item that can be chosen highlighted, so that Return
// chooses it at once, as after Alt and Down.
TEST(MenuBar, F10OpensTheFirstMenuOnAnItemThatReturnChoosesAtOnce) {
    struct Opening {
        const char* what;
        std::vector<int> grayed;
        int highlighted;
    };
    const Opening openings[] = {
        {"all idle", {}, 1},
        // "Новый" and "Остановить" grayed: "Полный экран    Alt+Enter", past the separator.
        {"the first two grayed", {1}, 4},
    };
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.what);
        for (int item : opening.grayed)
            set_menu_item_flags(1, item, menu_grayed);
        activate_frame();
        QTest::keyClick(platform::frame(), Qt::Key_F10);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(menu, menus_in_bar()[0]) << "F10 opened no menu, or another";
        EXPECT_EQ(menu->activeAction(), menu_item(1, opening.highlighted));
        if (opening.highlighted == 1) {
            const int before = new_calls;
            QTest::keyClick(menu, Qt::Key_Return);
            EXPECT_EQ(new_calls, before + 1) << "Return did not choose the item at once";
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
        EXPECT_TRUE(wait_until([] { return QApplication::activePopupWidget() == nullptr; }));
        for (int item : opening.grayed)
            set_menu_item_flags(1, item, menu_enabled);
    }
}

} // namespace

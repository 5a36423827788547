// The keyboard in dialogs. Keys go the way the window system sends them: to the dialog's window,
// which hands them to its focused control. Enter presses the default button, or without one the
// focused button, and Escape nothing; Tab goes round the tab stops, the radio groups and the scroll
// bars; the arrows go round a group; a scroll bar takes its keys as the mouse's actions; the focus
// always shows; and Alt+Enter presses no button.
#include "platform/dialog_services.h"
#include "tests/harness/dialog_test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRect>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWidget>

#include <cstddef>
#include <vector>

namespace {

using namespace harness;

using DialogKeyboard = DialogTest;

TEST_F(DialogKeyboard, EnterPressesTheDefaultButtonAndEscapeNothing) {
    ASSERT_TRUE(dialog_init(default_template_id, dialog));
    dialog_set_callback(dialog, 13, record_call);
    const std::int32_t result = run([&](QWidget* window) {
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(control<QWidget>(window, 12), Qt::Key_Escape);
        window->close();
        EXPECT_TRUE(still_shown(window)) << "Escape and closing do nothing";
        EXPECT_NE(dialog.window, nullptr);

        QWidget* other = control<QWidget>(window, 13);
        other->setFocus();
        QTest::keyClick(other, Qt::Key_Return);
        EXPECT_TRUE(calls.empty()) << "Enter goes to the default button, not the focused one";
        EXPECT_EQ(dialog.window, nullptr);
    });
    EXPECT_EQ(result, 12);
}

TEST_F(DialogKeyboard, WithoutDefaultEnterPressesTheFocusedButton) {
    dialog_set_callback(dialog, 11, record_call);
    const std::int32_t result = run([&](QWidget* window) {
        QWidget* radio = control<QWidget>(window, 32);
        radio->setFocus();
        QTest::keyClick(radio, Qt::Key_Return);
        QTest::keyClick(radio, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(calls.empty()) << "no push button has the focus";
        EXPECT_NE(dialog.window, nullptr);

        QWidget* call = control<QWidget>(window, 11);
        call->setFocus();
        QTest::keyClick(call, Qt::Key_Return);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].id, 11);
        EXPECT_NE(dialog.window, nullptr) << "its callback did not close the dialog";

        QWidget* go = control<QWidget>(window, 10);
        go->setFocus();
        QTest::keyClick(go, Qt::Key_Enter, Qt::KeypadModifier);
    });
    EXPECT_EQ(result, 10);
}

QString focused_control() {
    QWidget* focus = QApplication::focusWidget();
    return focus == nullptr ? QString("none") : focus->objectName();
}

// Tab goes round the template's tab stops (10, 11 and 32), and besides them the first radio group
// (21 to 23), which holds no tab stop, and the scroll bar 50, in template order. A radio group is
// one stop: Tab lands on its checked button, or, with none checked, on its tab stop or its first.
TEST_F(DialogKeyboard, TabGoesRoundTheTabStopsTheRadioGroupsAndTheScrollBars) {
    run([&](QWidget* window) {
        ASSERT_TRUE(activate(window));
        const auto visit = [&](int presses, Qt::KeyboardModifiers modifiers) {
            std::vector<QString> visited;
            for (int count = 0; count < presses; ++count) {
                visited.push_back(focused_control());
                press(window, Qt::Key_Tab, modifiers);
            }
            return visited;
        };
        EXPECT_EQ(visit(7, Qt::NoModifier),
                  (std::vector<QString>{"10", "11", "21", "32", "50", "10", "11"}));
        EXPECT_EQ(visit(6, Qt::ShiftModifier),
                  (std::vector<QString>{"21", "11", "10", "50", "32", "21"}));

        // Checked by the program, and then by a click: Tab lands on the checked buttons.
        dialog_set_flag(dialog, 23, 1, PROP_STATE);
        click(window, 31);
        EXPECT_EQ(focused_control(), "31") << "a click gives a radio button the focus";
        EXPECT_EQ(visit(6, Qt::NoModifier),
                  (std::vector<QString>{"31", "50", "10", "11", "23", "31"}));
        EXPECT_TRUE(calls.empty()) << "Tab checks nothing";
        EXPECT_EQ(radio_states(dialog, {21, 22, 23, 31, 32}), (std::vector<int>{0, 0, 1, 1, 0}));
    });
}

// The arrow keys go round the push and radio buttons of the focused control's group, both ways,
// and check each radio button they reach, with its callback, as a click would.
TEST_F(DialogKeyboard, ArrowKeysGoRoundTheGroupAndCheckRadioButtonsAsAClickWould) {
    for (int id : {10, 11, 21, 22, 23, 31, 32})
        ASSERT_TRUE(dialog_set_callback(dialog, id, record_call));
    dialog_set_callback(dialog, 50, record_call);
    run([&](QWidget* window) {
        ASSERT_TRUE(activate(window));
        struct Step {
            Qt::Key key;
            const char* focused;
            std::vector<int> checked; // of 21, 22, 23, 31, 32
            int clicked;              // the callback's control, 0 for none
        };
        const Step steps[] = {
            {Qt::Key_Down, "11", {0, 0, 0, 0, 0}, 0},
            {Qt::Key_Down, "21", {1, 0, 0, 0, 0}, 21},
            {Qt::Key_Right, "22", {0, 1, 0, 0, 0}, 22},
            {Qt::Key_Down, "23", {0, 0, 1, 0, 0}, 23},
            {Qt::Key_Down, "10", {0, 0, 1, 0, 0}, 0},
            {Qt::Key_Up, "23", {0, 0, 1, 0, 0}, 23},
            {Qt::Key_Left, "22", {0, 1, 0, 0, 0}, 22},
            {Qt::Key_Up, "21", {1, 0, 0, 0, 0}, 21},
            {Qt::Key_Up, "11", {1, 0, 0, 0, 0}, 0},
            {Qt::Key_Tab, "21", {1, 0, 0, 0, 0}, 0},
            {Qt::Key_Tab, "32", {1, 0, 0, 0, 0}, 0},
            {Qt::Key_Down, "31", {1, 0, 0, 1, 0}, 31},
            // The scroll bar 50 shares the group but keeps the arrows for itself.
            {Qt::Key_Down, "32", {1, 0, 0, 0, 1}, 32},
            {Qt::Key_Up, "31", {1, 0, 0, 1, 0}, 31},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "key " << step.key << " to " << step.focused);
            const std::size_t before = calls.size();
            press(window, step.key);
            EXPECT_EQ(focused_control(), step.focused);
            EXPECT_EQ(radio_states(dialog, {21, 22, 23, 31, 32}), step.checked);
            EXPECT_EQ(checked_states(window, {21, 22, 23, 31, 32}), step.checked);
            if (step.clicked == 0) {
                EXPECT_EQ(calls.size(), before) << "a push button reached is not pressed";
                continue;
            }
            ASSERT_EQ(calls.size(), before + 1);
            EXPECT_EQ(calls.back().id, step.clicked);
            EXPECT_EQ(calls.back().kind, callback_clicked);
            EXPECT_TRUE(calls.back().on_window_thread);
        }
        EXPECT_NE(dialog.window, nullptr) << "no push button was pressed";
    });
}

// A focused scroll bar takes the arrows, Page Up and Page Down, Home and End as the scroll
// actions that its arrows, its trough and its ends give the mouse: the position set and clamped
// to 1 through the maximum, the thumb moved, then the callback, once per key.
TEST_F(DialogKeyboard, ScrollKeysScrollAsTheMouseDoesAndStopAtTheEnds) {
    dialog_set_int(dialog, 50, 23, PROP_RANGE_MAX);
    dialog_set_int(dialog, 50, 2, PROP_ARROW_STEP);
    dialog_set_int(dialog, 50, 5, PROP_PAGE_STEP);
    dialog_set_int(dialog, 50, 10, PROP_POSITION);
    dialog_set_callback(dialog, 50, record_call);
    run([&](QWidget* window) {
        ASSERT_TRUE(activate(window));
        QScrollBar* bar = control<QScrollBar>(window, 50);
        ASSERT_NE(bar, nullptr);
        bar->setFocus(Qt::TabFocusReason);
        struct Step {
            Qt::Key key;
            std::int32_t expected;
        };
        const Step steps[] = {
            {Qt::Key_Right, 12},    {Qt::Key_Left, 10},     {Qt::Key_Down, 12},
            {Qt::Key_Up, 10},       {Qt::Key_PageDown, 15}, {Qt::Key_PageDown, 20},
            {Qt::Key_PageDown, 23}, {Qt::Key_Right, 23},    {Qt::Key_End, 23},
            {Qt::Key_PageUp, 18},   {Qt::Key_Home, 1},      {Qt::Key_Left, 1},
            {Qt::Key_PageUp, 1},    {Qt::Key_Up, 1},        {Qt::Key_PageDown, 6},
            {Qt::Key_End, 23},      {Qt::Key_Left, 21},     {Qt::Key_Home, 1},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "key " << step.key << " to " << step.expected);
            const std::size_t before = calls.size();
            const QRect thumb_before = scroll_bar_part(bar, QStyle::SC_ScrollBarSlider);
            const std::int32_t position_before = record_of(dialog, 50)->position;
            press(window, step.key);
            ASSERT_EQ(calls.size(), before + 1) << "one callback per key";
            EXPECT_EQ(calls.back().id, 50);
            EXPECT_EQ(calls.back().kind, callback_scrolled);
            EXPECT_EQ(calls.back().position, step.expected) << "in place during the callback";
            EXPECT_EQ(bar->value(), step.expected);
            EXPECT_EQ(record_of(dialog, 50)->position, step.expected);
            const QRect thumb = scroll_bar_part(bar, QStyle::SC_ScrollBarSlider);
            EXPECT_EQ(thumb == thumb_before, step.expected == position_before)
                << "the thumb moves with the position";
            EXPECT_EQ(focused_control(), "50");
        }
    });
}

// Whatever has the focus, by key or by click, shows that it has it: the focused control looks
// different from the same control without the focus.
TEST_F(DialogKeyboard, TheFocusedControlAlwaysShowsItsFocus) {
    struct Focusing {
        std::int32_t template_id;
        int id;
        Qt::FocusReason reason;
        int elsewhere; // the control that has the focus before
    };
    const Focusing focusings[] = {
        {layout_template_id, 10, Qt::TabFocusReason, 11},
        {layout_template_id, 11, Qt::MouseFocusReason, 10},
        {layout_template_id, 21, Qt::TabFocusReason, 10},
        {layout_template_id, 22, Qt::OtherFocusReason, 10},
        {layout_template_id, 32, Qt::MouseFocusReason, 10},
        {layout_template_id, 50, Qt::TabFocusReason, 10},
        {default_template_id, 12, Qt::TabFocusReason, 13}, // the default button
        {default_template_id, 13, Qt::MouseFocusReason, 12},
    };
    for (const Focusing& focusing : focusings) {
        SCOPED_TRACE(testing::Message() << "control " << focusing.id);
        ASSERT_TRUE(dialog_init(focusing.template_id, dialog));
        dialog_set_int(dialog, 50, 23, PROP_RANGE_MAX);
        dialog_set_int(dialog, 50, 12, PROP_POSITION);
        run([&](QWidget* window) {
            ASSERT_TRUE(activate(window));
            QWidget* widget = control<QWidget>(window, focusing.id);
            QWidget* elsewhere = control<QWidget>(window, focusing.elsewhere);
            ASSERT_TRUE(widget != nullptr && elsewhere != nullptr);
            elsewhere->setFocus(Qt::MouseFocusReason);
            // A click takes away the marks that a style shows only after a key.
            window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            ASSERT_FALSE(widget->hasFocus());
            const QImage without = widget->grab().toImage();
            widget->setFocus(focusing.reason);
            window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            ASSERT_TRUE(widget->hasFocus());
            EXPECT_NE(widget->grab().toImage(), without) << "the focus is invisible";
        });
    }
}

// Alt+Enter is the frame's full-screen key: in a dialog it presses no button, not even the default
// one that has the focus. Enter without Alt still does.
TEST_F(DialogKeyboard, AltEnterPressesNoButton) {
    ASSERT_TRUE(dialog_init(default_template_id, dialog));
    dialog_set_callback(dialog, 13, record_call);
    const std::int32_t result = run([&](QWidget* window) {
        ASSERT_TRUE(activate(window));
        struct Press {
            QWidget* receiver; // null: the window, which hands the key to its focused control
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        const Press presses[] = {
            {nullptr, Qt::Key_Return, Qt::AltModifier},
            {nullptr, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier},
            {window, Qt::Key_Return, Qt::AltModifier},
        };
        for (int focused : {12, 13}) {
            for (const Press& alt_enter : presses) {
                control<QWidget>(window, focused)->setFocus(Qt::TabFocusReason);
                if (alt_enter.receiver == nullptr)
                    press(window, alt_enter.key, alt_enter.modifiers);
                else
                    QTest::keyClick(alt_enter.receiver, alt_enter.key, alt_enter.modifiers);
                ASSERT_NE(dialog.window, nullptr)
                    << "closed by key " << alt_enter.key << " with the focus on " << focused;
                EXPECT_TRUE(calls.empty()) << "pressed " << focused;
            }
        }
        EXPECT_TRUE(window->isVisible());
        press(window, Qt::Key_Return);
        EXPECT_EQ(dialog.window, nullptr) << "Enter pressed the default button";
    });
    EXPECT_EQ(result, 12);
}

} // namespace

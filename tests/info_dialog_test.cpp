// The info dialog on the real dialog layer: its two texts, and what closes it.
#include "app/program_state.h"
#include "dialogs/dialog_templates.h"
#include "dialogs/info_dialog.h"
#include "platform/fixed_text.h"
#include "tests/harness/dialog_test.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include <functional>

namespace {

using namespace harness;

constexpr text_view construction_text =
    u"Дракон Ксорта строится следующим образом: длинную бумажную полоску согните пополам и "
    u"повторите это  N  раз.  Теперь разворачивайте полоску. Все углы при этом должны стать "
    u"прямыми.Получился Дракон N-го порядка.";

// As the control shows it: the last piece's closing blank is dropped.
constexpr text_view program_text =
    u"Эта программа строит\tДраконов до 24-го порядка. При этом число \"ребер\" равно  16777216. "
    u"Написана на C++. Добавлены фичи: можно сохранять и печатать графику. "
    u"Собрана с помощью Qt 6, CMake и GCC.";

struct ShownTexts {
    QString construction;
    QString program;
};

class InfoDialog : public DialogTest {
protected:
    // Runs the dialog as its menu command does, with the script acting on it once it is shown. A
    // script that leaves the dialog open has "Click" pressed, so that no test is left waiting.
    void run(const Script& script) {
        act_on_next_modal(script, click_on(info_close_button));
        run_info_dialog(0);
    }

    ShownTexts texts_of_one_opening() {
        ShownTexts shown;
        run([&](QWidget* dialog) {
            shown.construction = shown_text(dialog, construction_label);
            shown.program = shown_text(dialog, program_label);
        });
        return shown;
    }
};

TEST_F(InfoDialog, ShowsBothTextsAsWritten) {
    const ShownTexts shown = texts_of_one_opening();
    EXPECT_EQ(shown.construction, qt_text(construction_text));
    EXPECT_EQ(shown.program, qt_text(program_text));
}

TEST_F(InfoDialog, ProgramTextFitsItsBuffer) {
    texts_of_one_opening();
    // The whole text lies within the buffer, nothing of it cut off.
    EXPECT_EQ(without_trailing_blanks(info_program_text), program_text);
    EXPECT_EQ(without_trailing_blanks(info_construction_text), construction_text);
}

TEST_F(InfoDialog, ControlsAsTheTemplateHasThem) {
    run([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString());
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        QAbstractButton* button = control<QAbstractButton>(dialog, info_close_button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "Click");
        for (int id : {construction_label, program_label}) {
            QLabel* label = control<QLabel>(dialog, id);
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->wordWrap()) << id;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << id;
        }
        // Both texts wrap into the three lines their labels hold, so none of it is cut off.
        for (int id : {construction_label, program_label}) {
            QLabel* label = control<QLabel>(dialog, id);
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << id;
        }
    });
}

// Template 108 as it should stand, in dialog units: the dialog, then each control. The group box
// that frames both texts has no id, and no title.
constexpr DialogPlace info_dialog_size{0, 0, 282, 86};

const ControlPlace info_places[] = {
    {info_close_button, {95, 67, 85, 14}},
    {construction_label, {11, 7, 261, 24}},
    {program_label, {11, 31, 261, 24}},
    {unaddressed_control, {3, 0, 276, 60}, ""},
};

TEST_F(InfoDialog, ControlsStandWhereTheLayoutPutsThem) {
    run([](QWidget* dialog) { expect_layout(dialog, info_dialog_size, info_places); });
}

TEST_F(InfoDialog, SecondOpeningShowsTheSameTexts) {
    const ShownTexts first = texts_of_one_opening();
    const ShownTexts second = texts_of_one_opening();
    EXPECT_EQ(second.construction, first.construction);
    EXPECT_EQ(second.program, first.program);
    EXPECT_EQ(second.program, qt_text(program_text));
}

// What the user does, and whether the dialog is still open afterwards.
struct CloseAttempt {
    const char* name;
    std::function<void(QWidget* dialog)> act;
    bool closes;
};

class InfoDialogClosing : public InfoDialog, public testing::WithParamInterface<CloseAttempt> {};

TEST_P(InfoDialogClosing, OnlyClickAndEnterClose) {
    const CloseAttempt& attempt = GetParam();
    // The dialog changes no program state: distinctive values must survive it.
    fold_count = 17;
    fold_count_shown = 9;
    edge_length = 3;
    edge_length_shown = 4;
    colour_choice = 3;
    multicolour = 1;
    alternating_turns = 1;
    bool open_afterwards = true;
    run([&](QWidget* dialog) {
        const QPointer<QWidget> guarded = dialog;
        attempt.act(dialog);
        open_afterwards = still_shown(guarded);
    });
    EXPECT_EQ(open_afterwards, !attempt.closes);
    EXPECT_EQ(fold_count, 17);
    EXPECT_EQ(fold_count_shown, 9);
    EXPECT_EQ(edge_length, 3);
    EXPECT_EQ(edge_length_shown, 4);
    EXPECT_EQ(colour_choice, 3);
    EXPECT_EQ(multicolour, 1);
    EXPECT_EQ(alternating_turns, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InfoDialogClosing,
    testing::Values(
        CloseAttempt{"Click", [](QWidget* dialog) { click(dialog, info_close_button); }, true},
        CloseAttempt{"Enter", [](QWidget* dialog) { press(dialog, Qt::Key_Return); }, true},
        CloseAttempt{"KeypadEnter", [](QWidget* dialog) { press(dialog, Qt::Key_Enter); }, true},
        CloseAttempt{"Escape", [](QWidget* dialog) { press(dialog, Qt::Key_Escape); }, false},
        // "Click" is the one tab stop: Tab and the arrows keep the focus on it, and Space presses
        // it as a button's own key.
        CloseAttempt{"TabArrowsThenSpace",
                     [](QWidget* dialog) {
                         for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Down,
                                             Qt::Key_Right, Qt::Key_Up, Qt::Key_Left})
                             press(dialog, key);
                         EXPECT_EQ(dialog->focusWidget(),
                                   control<QWidget>(dialog, info_close_button));
                         press(dialog, Qt::Key_Space);
                     },
                     true},
        // Alt+Enter is the frame's full-screen key, not Enter.
        CloseAttempt{"AltEnter",
                     [](QWidget* dialog) { press(dialog, Qt::Key_Return, Qt::AltModifier); },
                     false}),
    [](const testing::TestParamInfo<CloseAttempt>& info) { return std::string(info.param.name); });

} // namespace

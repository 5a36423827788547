// The video memory dialog of start-up, run on a program thread as start-up runs it, over the real
// dialog layer and frame, driven with real mouse and key events.
#include "app/program_state.h"
#include "dialogs/dialog_templates.h"
#include "dialogs/video_memory_dialog.h"
#include "platform/frame/frame.h"
#include "tests/harness/dialog_test.h"
#include "tests/harness/surface.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace harness;

// Collects the ids in the order of size_buttons. The tests compare the result with a one-element
// vector, which proves at once that the expected button is checked and that no other size is; an
// empty result means that none is checked.
std::vector<int> checked_buttons(QWidget* dialog) {
    std::vector<int> checked;
    for (int id : size_buttons) {
        if (is_checked(dialog, id))
            checked.push_back(id);
    }
    return checked;
}

class VideoMemoryDialog : public DialogTest {
protected:
    // The dialog runs at start-up over the shown frame.
    static void SetUpTestSuite() { open_program_frame(); }

    // video_choice is a global that the tests leave changed, at 5 or 1 for example. Putting it
    // back to 3, the choice that goes with 2 Mb, lets each test begin from the same state whatever
    // ran before it.
    void SetUp() override {
        DialogTest::SetUp();
        video_choice = 3;
    }

    // Runs the dialog on a program thread, as start-up does, with the script acting on it once it
    // is shown. A dialog the script leaves open is ended with "Дальше", so that no test hangs.
    void run(const Script& script) {
        // The script has to be in place before the dialog starts, since it acts on the next modal
        // window to appear. The tests read video_choice and the dialog's return value straight
        // after run(), so they count on the dialog having ended by then.
        act_on_next_modal(script, click_on(next_button));
        run_on_program_thread(run_video_memory_dialog);
    }
};

TEST_F(VideoMemoryDialog, OpensWithTwoMegabytesChecked) {
    run([](QWidget* dialog) {
        EXPECT_EQ(dialog->parentWidget(), platform::frame()) << "owned by the frame";
        EXPECT_TRUE(dialog->isModal());
        EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowTitleHint)) << "no title bar";
        EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));

        QGroupBox* question = control<QGroupBox>(dialog, memory_group_box);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->title(), qt_text(u"Сколько у вас видеопамяти?"));
        // alignment() holds horizontal and vertical bits together; the mask leaves the horizontal
        // ones, so the vertical placing is not tested.
        EXPECT_EQ(question->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QPushButton* next = control<QPushButton>(dialog, next_button);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->text(), qt_text(u"Дальше"));
        EXPECT_TRUE(next->isDefault());

        // The captions stand in the order of size_buttons. The same order gives the choices: index
        // 0, "512 Kb", goes with video_choice 1, and index 4, "8 Mb", with 5.
        const char* const sizes[] = {"512 Kb", "1 Mb", "2 Mb", "4 Mb", "8 Mb"};
        for (int index = 0; index < 5; ++index) {
            QAbstractButton* button = control<QAbstractButton>(dialog, size_buttons[index]);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), sizes[index]);
        }
        EXPECT_EQ(checked_buttons(dialog), std::vector<int>{size_2_mb_button});
        EXPECT_EQ(shown_text(dialog, resolution_text), qt_text(u"разрешение 1600 на 1200"));
        QLabel* line = control<QLabel>(dialog, resolution_text);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->frameShadow(), QFrame::Sunken);
        EXPECT_EQ(line->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

        QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible()) << "Дальше closes it";
    });
    EXPECT_EQ(video_choice, 3);
    EXPECT_EQ(video_memory_dialog.return_value, next_button);
    EXPECT_EQ(video_memory_dialog.control_count, 8) << "the record is not released";
    // The stored line is compared here with its trailing blanks, whereas the text on the label is
    // expected without them. The other tests strip the blanks first.
    EXPECT_EQ(resolution_line.view(), text_view(u"разрешение 1600 на 1200        "));
}

// Clicks on size buttons, then the way out; the line follows every click at once.
struct Choosing {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold
    // nothing but letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // choices and lines run parallel to this vector and need an entry for each click. None of them
    // may be empty, because the test reads the last choice and line with back() after the dialog
    // has ended.
    std::vector<int> clicks;
    std::vector<std::int32_t> choices; // video_choice after each click
    std::vector<text_view> lines;      // the line after each click
    // True ends the dialog with the Return key sent to the dialog itself; false clicks "Дальше"
    // with the mouse.
    bool by_enter;
};

class VideoMemoryDialogChoosing : public VideoMemoryDialog,
                                  public testing::WithParamInterface<Choosing> {};

// Checks the choice, the line and the buttons after each click and not just at the end, so a
// dialog that stored the size only on closing would fail. Once it has closed, the last click's
// values must still stand in the globals.
TEST_P(VideoMemoryDialogChoosing, ClicksSetTheChoiceAndTheLine) {
    const Choosing& example = GetParam();
    run([&](QWidget* dialog) {
        for (std::size_t index = 0; index < example.clicks.size(); ++index) {
            const int clicked = example.clicks[index];
            click(dialog, clicked);
            EXPECT_EQ(video_choice, example.choices[index]) << "after " << clicked;
            EXPECT_EQ(shown_text(dialog, resolution_text), qt_text(example.lines[index]))
                << "after " << clicked;
            // The size checked before must have been cleared: in HalfThenFour the second click has
            // to leave 4 Mb alone, without 512 Kb.
            EXPECT_EQ(checked_buttons(dialog), std::vector<int>{clicked});
        }
        if (example.by_enter)
            QTest::keyClick(dialog, Qt::Key_Return);
        else
            QTest::mouseClick(control<QPushButton>(dialog, next_button), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(video_choice, example.choices.back());
    EXPECT_EQ(video_memory_dialog.return_value, next_button);
    EXPECT_EQ(without_trailing_blanks(resolution_line), example.lines.back());
}

// TheCheckedOneAgain clicks the size that is already checked, which must stay checked with choice
// 3 and not toggle off. EveryOneInTurn walks from 8 Mb down to 512 Kb, so the choices fall from 5
// to 1 and the last one, 1, is what remains after Return.
INSTANTIATE_TEST_SUITE_P(
    Sizes, VideoMemoryDialogChoosing,
    testing::Values(
        Choosing{"EightMegabytes", {size_8_mb_button}, {5}, {u"разрешение 3200 на 2400"}, false},
        Choosing{"HalfThenFour",
                 {size_512_kb_button, size_4_mb_button},
                 {1, 4},
                 {u"разрешение 640 на 480", u"разрешение 2260 на 1750"},
                 false},
        Choosing{
            "TheCheckedOneAgain", {size_2_mb_button}, {3}, {u"разрешение 1600 на 1200"}, false},
        Choosing{"OneMegabyteByEnter", {size_1_mb_button}, {2}, {u"разрешение 1152 на 864"}, true},
        Choosing{"EveryOneInTurn",
                 {size_8_mb_button, size_4_mb_button, size_2_mb_button, size_1_mb_button,
                  size_512_kb_button},
                 {5, 4, 3, 2, 1},
                 {u"разрешение 3200 на 2400", u"разрешение 2260 на 1750",
                  u"разрешение 1600 на 1200", u"разрешение 1152 на 864", u"разрешение 640 на 480"},
                 true}),
    [](const testing::TestParamInfo<Choosing>& info) { return std::string(info.param.name); });

// The keyboard alone, as the window system sends the keys: each to the focused control.
struct KeyStep {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int focused;               // the control with the focus afterwards
    // Must lie from 1 to 5, since the test takes one from it to index size_buttons and
    // resolution_lines. A step that moves the focus to "Дальше" repeats the choice before it.
    std::int32_t video_choice; // afterwards
};

struct ChoosingByKeys {
    const char* name;
    // The steps of a case must together pass through all five choices and end with the focus on
    // "Дальше"; the test asserts both before it presses way_out.
    std::vector<KeyStep> steps;
    Qt::Key way_out; // on "Дальше", which has the focus by then
};

class VideoMemoryDialogByKeys : public VideoMemoryDialog,
                                public testing::WithParamInterface<ChoosingByKeys> {};

// In the order of size_buttons, so that video_choice - 1 picks the line: choice 4 reads index 3,
// "2260 на 1750".
const text_view resolution_lines[] = {u"разрешение 640 на 480", u"разрешение 1152 на 864",
                                      u"разрешение 1600 на 1200", u"разрешение 2260 на 1750",
                                      u"разрешение 3200 на 2400"};

TEST_P(VideoMemoryDialogByKeys, KeysAloneReachEverySize) {
    const ChoosingByKeys& example = GetParam();
    run([&](QWidget* dialog) {
        // Qt reports a focus widget only while one of the program's windows is active, so the
        // window is activated before the focus is looked at.
        ASSERT_TRUE(activate(dialog));
        QWidget* next = control<QWidget>(dialog, next_button);
        ASSERT_EQ(QApplication::focusWidget(), next) << "Дальше has the focus at first";
        // Gathers the choices seen after the steps; as a set it ignores repeats and order, and
        // shows at the end whether the keys alone got to each size.
        std::set<std::int32_t> reached;
        for (const KeyStep& step : example.steps) {
            SCOPED_TRACE(testing::Message() << "key " << step.key << " to " << step.focused);
            press(dialog, step.key, step.modifiers);
            // An assertion that ends the script, because the next key goes to whatever has the
            // focus and the later steps would mean nothing from a wrong control.
            ASSERT_EQ(QApplication::focusWidget(), control<QWidget>(dialog, step.focused));
            EXPECT_EQ(video_choice, step.video_choice);
            // For the step to size_2_mb_button with choice 3, this expects size_buttons[2] alone
            // to be checked, and the label below to show resolution_lines[2].
            EXPECT_EQ(checked_buttons(dialog),
                      std::vector<int>{size_buttons[step.video_choice - 1]});
            EXPECT_EQ(shown_text(dialog, resolution_text),
                      qt_text(resolution_lines[step.video_choice - 1]));
            EXPECT_TRUE(dialog->isVisible());
            reached.insert(step.video_choice);
        }
        EXPECT_EQ(reached, (std::set<std::int32_t>{1, 2, 3, 4, 5}));
        ASSERT_EQ(QApplication::focusWidget(), next);
        // The way-out key may close and destroy the dialog. QPointer then turns null, where the
        // plain pointer would dangle.
        const QPointer<QWidget> guarded = dialog;
        press(dialog, example.way_out);
        EXPECT_FALSE(still_shown(guarded));
    });
    EXPECT_EQ(video_choice, example.steps.back().video_choice);
    EXPECT_EQ(video_memory_dialog.return_value, next_button);
    EXPECT_EQ(without_trailing_blanks(resolution_line),
              resolution_lines[example.steps.back().video_choice - 1]);
}

constexpr Qt::KeyboardModifiers no_modifier = Qt::NoModifier;

// Each step gives the key, its modifiers, the control focused afterwards and the choice
// afterwards. In DownRoundTheGroup the first Down leaves "Дальше" for 512 Kb and checks it, so the
// choice goes from 3 to 1; the last Down returns to "Дальше" and the choice stays 5. The three
// cases also leave by different keys: Return, Space and the keypad's Enter.
INSTANTIATE_TEST_SUITE_P(
    Keys, VideoMemoryDialogByKeys,
    testing::Values(
        // Down from "Дальше" goes round its group, the five sizes, checking each on the way.
        ChoosingByKeys{"DownRoundTheGroup",
                       {{Qt::Key_Down, no_modifier, size_512_kb_button, 1},
                        {Qt::Key_Down, no_modifier, size_1_mb_button, 2},
                        {Qt::Key_Right, no_modifier, size_2_mb_button, 3},
                        {Qt::Key_Down, no_modifier, size_4_mb_button, 4},
                        {Qt::Key_Down, no_modifier, size_8_mb_button, 5},
                        {Qt::Key_Down, no_modifier, next_button, 5}},
                       Qt::Key_Return},
        // Tab lands on the checked size, the arrows move on both ways, Tab goes back; Shift+Tab
        // too, and Up from "Дальше" wraps round to "8 Mb".
        ChoosingByKeys{"TabAndBothWays",
                       {{Qt::Key_Tab, no_modifier, size_2_mb_button, 3},
                        {Qt::Key_Up, no_modifier, size_1_mb_button, 2},
                        {Qt::Key_Left, no_modifier, size_512_kb_button, 1},
                        {Qt::Key_Tab, no_modifier, next_button, 1},
                        {Qt::Key_Tab, Qt::ShiftModifier, size_512_kb_button, 1},
                        {Qt::Key_Tab, no_modifier, next_button, 1},
                        {Qt::Key_Up, no_modifier, size_8_mb_button, 5},
                        {Qt::Key_Up, no_modifier, size_4_mb_button, 4},
                        {Qt::Key_Up, no_modifier, size_2_mb_button, 3},
                        {Qt::Key_Backtab, no_modifier, next_button, 3},
                        {Qt::Key_Tab, no_modifier, size_2_mb_button, 3},
                        {Qt::Key_Down, no_modifier, size_4_mb_button, 4},
                        {Qt::Key_Tab, no_modifier, next_button, 4}},
                       Qt::Key_Space},
        ChoosingByKeys{"KeypadEnterOnTheLast",
                       {{Qt::Key_Up, no_modifier, size_8_mb_button, 5},
                        {Qt::Key_Up, no_modifier, size_4_mb_button, 4},
                        {Qt::Key_Up, no_modifier, size_2_mb_button, 3},
                        {Qt::Key_Up, no_modifier, size_1_mb_button, 2},
                        {Qt::Key_Up, no_modifier, size_512_kb_button, 1},
                        {Qt::Key_Up, no_modifier, next_button, 1}},
                       Qt::Key_Enter}),
    [](const testing::TestParamInfo<ChoosingByKeys>& info) {
        return std::string(info.param.name);
    });

TEST_F(VideoMemoryDialog, AltEnterGoesNowhere) {
    run([](QWidget* dialog) {
        ASSERT_TRUE(activate(dialog));
        // Moves the focus from "Дальше" to 512 Kb, which sets the choice to 1. The first target
        // below is then a size button and not "Дальше" a second time.
        press(dialog, Qt::Key_Down);
        // A dialog that a key closed may be gone once the key has been delivered through its
        // window.
        const QPointer<QWidget> guarded = dialog;
        // The list is built once, before the first pass, so focusWidget() means the control
        // focused now, whatever setFocus() does later.
        for (QWidget* target : {QApplication::focusWidget(), control<QWidget>(dialog, next_button),
                                static_cast<QWidget*>(dialog)}) {
            // Copied before the key is pressed: if Alt+Enter did close the dialog, the target
            // might be gone when the failure message needs its name.
            const std::string name = target->objectName().toStdString();
            target->setFocus();
            press(dialog, Qt::Key_Return, Qt::AltModifier);
            ASSERT_TRUE(still_shown(guarded)) << "Alt+Enter on " << name;
        }
        // Plain Return must still work after the three refused presses, which shows that Alt made
        // the difference.
        press(dialog, Qt::Key_Return);
        EXPECT_FALSE(still_shown(guarded));
    });
    EXPECT_EQ(video_choice, 1);
    EXPECT_EQ(video_memory_dialog.return_value, next_button);
}

// No size is touched, so the choice must come out as the 3 that SetUp put there. Qt tells the
// keypad's Enter, sent here, from the main Return key.
TEST_F(VideoMemoryDialog, EnterAtOnceKeepsTheMiddleSize) {
    run([](QWidget* dialog) {
        QTest::keyClick(dialog, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(video_choice, 3);
    EXPECT_EQ(video_memory_dialog.return_value, next_button);
}

TEST_F(VideoMemoryDialog, EscapeAndClosingLeaveItOpen) {
    run([](QWidget* dialog) {
        // A size other than the first one checked, so that an Escape or a close that reset the
        // choice to 3 would show.
        click(dialog, size_4_mb_button);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Escape goes to the dialog and then to a control inside it, since a key reaches the
        // dialog by a different path when a child receives it first.
        QTest::keyClick(control<QWidget>(dialog, size_4_mb_button), Qt::Key_Escape);
        dialog->close();
        EXPECT_TRUE(still_shown(dialog)) << "the only way on is Дальше";
        EXPECT_EQ(checked_buttons(dialog), std::vector<int>{size_4_mb_button});
        QTest::keyClick(dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(video_choice, 4);
}

TEST_F(VideoMemoryDialog, FrameWaitsWhileItIsOpen) {
    run([](QWidget* dialog) {
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        // The script ends with the dialog open, so it is the click on "Дальше" set up in run()
        // that closes it, keeping the choice 5.
        click(dialog, size_8_mb_button);
    });
    EXPECT_EQ(video_choice, 5);
    // Waits for the modal state to end instead of testing it once, so the test does not depend on
    // the window being gone the moment run() returns.
    EXPECT_TRUE(wait_until([] { return QApplication::activeModalWidget() == nullptr; }));
}

} // namespace

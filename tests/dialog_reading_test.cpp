// The program's dialogs as a screen reader reads them, through Qt's accessibility layer on the real
// widgets: radio buttons inside the group boxes that frame them, the scroll bars named by their
// captions and tied to the marks of their ranges, each dialog named by what it asks while its
// title stays empty, a tree that holds together, and a radio button's action.
#include "app/program_state.h"
#include "dialogs/dialog_templates.h"
#include "dialogs/info_dialog.h"
#include "dialogs/parameters_dialog.h"
#include "dialogs/video_memory_dialog.h"
#include "tests/harness/accessibility.h"
#include "tests/harness/dialog_test.h"
#include "tests/harness/surface.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using namespace harness;

// One of the program's dialogs, run as the program runs it, and the button that ends it.
struct ProgramDialog {
    // Passed to SCOPED_TRACE by the tests that loop over dialogs, so a failure inside the shared
    // script says which dialog was on screen.
    const char* what;
    std::function<void()> run;
    // Every run needs such a button: run() does not return while the dialog is open, and this
    // click is what ends it after the script.
    int closing_button;
};

// This dialog is started through run_on_program_thread, while the two below are called straight
// from the test. The scripts are written the same way for both routes.
const ProgramDialog video_memory{"the video memory question",
                                 [] { run_on_program_thread(run_video_memory_dialog); },
                                 next_button};
const ProgramDialog parameters{"the build parameters", [] { run_parameters_dialog(); },
                               cancel_button};
const ProgramDialog info{"the info dialog", [] { run_info_dialog(0); }, info_close_button};

// The state as start-up leaves it with the 2 Mb preset.
class DialogReading : public DialogTest {
protected:
    // GoogleTest calls this once before the first test of the suite, so all the tests here share
    // one program frame.
    static void SetUpTestSuite() { open_program_frame(); }

    // The settings are globals that outlive a test. Resetting them here keeps the order of the
    // tests from mattering: the action test, for instance, leaves video_choice at 5.
    void SetUp() override {
        DialogTest::SetUp();
        // Choices count from 1 in the order of the sizes: 512 Kb, 1 Mb, 2 Mb, 4 Mb, 8 Mb. So 3 is
        // 2 Mb, and the action test gets 5 after choosing 8 Mb.
        video_choice = 3;
        // Each count has a twin for what is shown, and both start equal. The scroll bar test
        // relies on these numbers: it expects the bars to open at 20 and 1.
        fold_count = fold_count_shown = 20;
        edge_length = edge_length_shown = 1;
        colour_choice = 2;
        multicolour = 0;
        alternating_turns = 0;
    }

    // The script and the closing click must be registered before run() is called, because run()
    // blocks until the dialog ends and nothing after it could reach the open window.
    static void run_program_dialog(const ProgramDialog& program_dialog, const Script& script) {
        act_on_next_modal(script, click_on(program_dialog.closing_button));
        program_dialog.run();
    }
};

// Keeps the order of the ids, so comparing the result with a list of accessible children checks
// their order as well as their membership.
std::vector<QObject*> widgets_of(QWidget* dialog, std::initializer_list<int> ids) {
    std::vector<QObject*> widgets;
    for (int id : ids)
        widgets.push_back(find_control(dialog, id));
    return widgets;
}

// Compares pointers, so it asks for this very widget and not for one that looks the same.
bool holds(const std::vector<QObject*>& objects, QObject* object) {
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

struct RadioGroupCase {
    const ProgramDialog* dialog;
    int group_box;
    // An initializer_list does not own its elements. They stay valid here because the braces that
    // fill the local cases array keep them alive as long as the array itself; a copy that outlived
    // cases would dangle.
    std::initializer_list<int> buttons;
};

// Checks each link between box and button from both ends, parent with child and label with
// labelled, since a screen reader may walk either way and the two directions are answered by
// different objects.
TEST_F(DialogReading, EveryRadioButtonIsOneInsideTheGroupBoxThatFramesIt) {
    const RadioGroupCase cases[] = {
        {&video_memory,
         memory_group_box,
         {size_buttons[0], size_buttons[1], size_buttons[2], size_buttons[3], size_buttons[4]}},
        {&parameters, turns_group, {one_way_button, alternating_button}},
        {&parameters,
         colour_group,
         {white_button, green_button, pink_button, blue_button, multicolour_button}},
    };
    for (const RadioGroupCase& group : cases) {
        SCOPED_TRACE(group.dialog->what);
        run_program_dialog(*group.dialog, [&](QWidget* dialog) {
            QWidget* box = find_control(dialog, group.group_box);
            const std::vector<QObject*> buttons = widgets_of(dialog, group.buttons);
            EXPECT_EQ(reading_of(box)->role(), QAccessible::Grouping);
            EXPECT_EQ(accessible_name(box), shown_text(dialog, group.group_box));
            // Comparing whole vectors also rejects an extra child, such as a separate element for
            // the title of the box.
            EXPECT_EQ(children_of(box), buttons) << "the group box holds its buttons, in order";
            EXPECT_TRUE(holds(children_of(dialog), box));
            for (QObject* button : buttons) {
                // The object name of a control is its id in decimal, which leads from the widget
                // back to the id that shown_text and is_checked take.
                const int id = button->objectName().toInt();
                SCOPED_TRACE(id);
                QAccessibleInterface* reading = reading_of(button);
                EXPECT_EQ(reading->role(), QAccessible::RadioButton);
                EXPECT_EQ(accessible_name(button), shown_text(dialog, id));
                EXPECT_TRUE(reading->state().checkable);
                // Compared with the widget itself rather than a fixed answer, so the check holds
                // for whichever button the preset has chosen.
                EXPECT_EQ(reading->state().checked, is_checked(dialog, id));
                EXPECT_EQ(reading->parent()->object(), box);
                EXPECT_FALSE(holds(children_of(dialog), button))
                    << "a framed button stands in its box alone";
                EXPECT_EQ(related(button, QAccessible::Label), std::vector<QObject*>{box});
                // Only membership is asked for, because one box labels all of its buttons; in the
                // other direction the box must be the button's single label.
                EXPECT_TRUE(holds(related(box, QAccessible::Labelled), button));
            }
        });
    }
}

// Works on a test template instead of a program dialog. It has to be loaded into the fixture's
// record before run shows it, and the assertion stops the test if loading fails.
TEST_F(DialogReading, ARadioButtonThatNoGroupBoxFramesStaysInTheDialog) {
    ASSERT_TRUE(dialog_init(reading_template_id, dialog));
    run([](QWidget* window) {
        QWidget* alone = find_control(window, 73);
        EXPECT_EQ(reading_of(alone)->role(), QAccessible::RadioButton);
        EXPECT_EQ(reading_of(alone)->parent()->object(), window);
        EXPECT_TRUE(holds(children_of(window), alone));
        EXPECT_TRUE(related(alone, QAccessible::Label).empty());
    });
}

// A count of 0 would mean a control that the walk from the dialog cannot reach, and 2 one that
// hangs in two places, for example under both its group box and the dialog.
TEST_F(DialogReading, TheTreeOfEveryDialogHoldsEachOfItsControlsOnce) {
    for (const ProgramDialog* program_dialog : {&video_memory, &parameters, &info}) {
        SCOPED_TRACE(program_dialog->what);
        run_program_dialog(*program_dialog, [](QWidget* dialog) {
            const std::vector<QObject*> reached = walk_tree(dialog);
            for (QObject* control : dialog->children()) {
                // Skips children that are not widgets, such as layouts, and widgets without an
                // object name, which have no control id.
                if (!control->isWidgetType() || control->objectName().isEmpty())
                    continue;
                EXPECT_EQ(std::count(reached.begin(), reached.end(), control), 1)
                    << "control " << control->objectName().toStdString();
            }
        });
    }
}

struct BarCase {
    int bar;
    int caption;
    const char* caption_text;
    int value, lowest, highest;
    const char* marks[2]; // in template order
};

TEST_F(DialogReading, TheScrollBarsAreNamedByTheirCaptionsAndTiedToTheMarksOfTheirRanges) {
    // The marks follow the template, not their value: the edge length lists 25 before 1 although
    // its range runs from 1 to 25. Sorting them would break the comparison below.
    const BarCase cases[] = {
        {fold_count_bar, fold_count_caption, "Число сгибов", 20, 1, 23, {"1", "23"}},
        {edge_length_bar, edge_length_caption, "Длина ребра", 1, 1, 25, {"25", "1"}},
    };
    run_program_dialog(parameters, [&](QWidget* dialog) {
        for (const BarCase& bar_case : cases) {
            SCOPED_TRACE(bar_case.caption_text);
            QWidget* bar = find_control(dialog, bar_case.bar);
            QAccessibleInterface* reading = reading_of(bar);
            EXPECT_EQ(reading->role(), QAccessible::ScrollBar);
            EXPECT_EQ(accessible_name(bar), QString::fromUtf8(bar_case.caption_text));
            QAccessibleValueInterface* value = reading->valueInterface();
            // A failed ASSERT returns from the script lambda only. The other bar is then skipped,
            // but the closing click still ends the dialog.
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->currentValue().toInt(), bar_case.value);
            EXPECT_EQ(value->minimumValue().toInt(), bar_case.lowest);
            EXPECT_EQ(value->maximumValue().toInt(), bar_case.highest);

            const std::vector<QObject*> labels = related(bar, QAccessible::Label);
            // Has to be an ASSERT, since labels[0] to labels[2] are indexed next.
            ASSERT_EQ(labels.size(), 3u) << "the caption and the two marks";
            EXPECT_EQ(labels[0], find_control(dialog, bar_case.caption));
            // The caption takes the first place, so mark 0 is labels[1] and mark 1 is labels[2].
            // For the edge length these read "25" and "1".
            for (int mark = 0; mark < 2; ++mark) {
                auto* label = qobject_cast<QLabel*>(labels[mark + 1]);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->text(), QString::fromUtf8(bar_case.marks[mark]));
            }
            // The reverse relation must give exactly this bar. Both bars have a mark "1", and a
            // label tied to the wrong one, or to both, would fail here.
            for (QObject* label : labels)
                EXPECT_EQ(related(label, QAccessible::Labelled), std::vector<QObject*>{bar});
        }
    });
}

struct DialogNameCase {
    const ProgramDialog* dialog;
    const char16_t* name;
};

TEST_F(DialogReading, EachDialogIsNamedByWhatItAsksAndKeepsItsEmptyTitle) {
    const DialogNameCase cases[] = {
        {&video_memory, u"Объём видеопамяти"},
        {&parameters, u"Параметры нового дракона"},
        {&info, u"Как строится Дракон Ксорта"},
    };
    for (const DialogNameCase& name_case : cases) {
        SCOPED_TRACE(name_case.dialog->what);
        run_program_dialog(*name_case.dialog, [&](QWidget* dialog) {
            EXPECT_EQ(reading_of(dialog)->role(), QAccessible::Dialog);
            EXPECT_EQ(accessible_name(dialog), qt_text(name_case.name));
            // The accessible name must not come from the title: the widget's title is empty, and
            // its native window carries a single space.
            EXPECT_EQ(dialog->windowTitle(), QString());
            EXPECT_EQ(dialog->windowHandle()->title(), " ") << "the title bar stays empty";
        });
    }
}

TEST_F(DialogReading, ARadioButtonsActionChecksItAsAClickDoes) {
    run_program_dialog(video_memory, [](QWidget* dialog) {
        QWidget* largest = find_control(dialog, size_8_mb_button);
        QAccessibleActionInterface* actions = reading_of(largest)->actionInterface();
        ASSERT_NE(actions, nullptr);
        // doAction returns nothing, so an unsupported action could pass unnoticed; the name is
        // looked up first.
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        // The run starts with 2 Mb chosen, so the pair turns from 1, 0 to 0, 1: checking one
        // button has to clear the other.
        EXPECT_EQ(checked_states(dialog, {size_2_mb_button, size_8_mb_button}),
                  (std::vector<int>{0, 1}));
        EXPECT_TRUE(reading_of(largest)->state().checked);
        EXPECT_EQ(shown_text(dialog, resolution_text), qt_text(u"разрешение 3200 на 2400"))
            << "the callback took the choice";
        // Again on the checked button: it stays checked, as a click leaves it.
        actions->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_TRUE(is_checked(dialog, size_8_mb_button));
    });
    // Read after the run has ended through next_button, so the choice made by the action outlives
    // the dialog.
    EXPECT_EQ(video_choice, 5);
}

// A QLabel with a buddy takes "&" as the mark of a shortcut letter and would show "Fo&lds" as
// "Folds", with the l underlined. Tying a label to its control must not change its text in this
// way.
TEST_F(DialogReading, ALabelTiedToItsControlShowsAnAmpersandAsItself) {
    ASSERT_TRUE(dialog_init(reading_template_id, dialog));
    run([](QWidget* window) {
        QWidget* tied = find_control(window, 70);
        QWidget* plain = find_control(window, 71);
        EXPECT_EQ(related(find_control(window, 72), QAccessible::Label),
                  std::vector<QObject*>{tied});
        EXPECT_EQ(accessible_name(find_control(window, 72)), "Fo&lds");
        EXPECT_EQ(accessible_name(tied), "Fo&lds");
        // The accessible names cannot reveal a swallowed ampersand, so the drawn pixels are
        // compared. The two labels need the same size and font for this to hold.
        EXPECT_TRUE(tied->grab().toImage() == plain->grab().toImage())
            << "the tied label shows its text as the plain one does";
    });
}

} // namespace

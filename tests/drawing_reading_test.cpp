// The drawing window as a screen reader reads it, over the whole program driven as a user drives
// it: its name, and the description of its picture after start-up, while a drawing runs, once it
// is finished or stopped, after a build stopped before its first edge, and after a dialog that was
// cancelled with other choices in it.
#include "app/program_state.h"
#include "dialogs/dialog_templates.h"
#include "tests/harness/accessibility.h"
#include "tests/harness/dialogs.h"
#include "tests/harness/surface.h"
#include "tests/harness/texts.h"
#include "tests/harness/user.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using namespace harness;

const QString picture_name = qt_text(u"Рисунок дракона");

// What the drawing window told right after start-up, before any drawing.
DrawingReading at_start_up;

class DrawingReadingTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        start_program(0); // "Дальше": 1600 x 1200
        at_start_up = drawing_window_reading();
    }

    void TearDown() override {
        as_user([] { ASSERT_TRUE(wait_until_idle()); });
    }
};

// A drawing, and the description of what it leaves but for the first sentence, which tells the
// state of the drawing.
struct DrawingCase {
    DragonChoices choices;
    const char16_t* told;
};

QString described(const char16_t* state, const char16_t* told) {
    return qt_text(state) + qt_text(told);
}

TEST_F(DrawingReadingTest, TellsOfTheEmptySurfaceAfterStartUp) {
    EXPECT_EQ(at_start_up.name, picture_name);
    EXPECT_EQ(at_start_up.description, qt_text(u"Дракон ещё не построен: поле пустое."));
}

TEST_F(DrawingReadingTest, TellsOfAFinishedDrawingItsFoldsEdgesColourAndTurns) {
    const DrawingCase cases[] = {
        {{12, 3, pink_button, alternating_button},
         u". Число сгибов: 12. Ребер: 4096. Длина ребра: 3. Цвет: розовый. Повороты: "
         u"чередовать."},
        {{9, 5, multicolour_button, one_way_button},
         u". Число сгибов: 9. Ребер: 512. Длина ребра: 5. Цвет: разноцветный. Повороты: в одну "
         u"сторону."},
    };
    for (const DrawingCase& drawing : cases) {
        SCOPED_TRACE(drawing.choices.folds);
        as_user([&] {
            ASSERT_TRUE(build_dragon(drawing.choices));
            QWidget* box = wait_for_modal();
            ASSERT_EQ(box, completion_box());
            // The drawing ends once its box is closed.
            EXPECT_EQ(drawing_window_reading().description,
                      described(u"Дракон строится", drawing.told));
            close_message_box(box);
            ASSERT_TRUE(wait_until_idle());
            const DrawingReading finished = drawing_window_reading();
            EXPECT_EQ(finished.name, picture_name);
            EXPECT_EQ(finished.description, described(u"Дракон построен", drawing.told));
        });
    }
}

TEST_F(DrawingReadingTest, TellsOfADrawingUnderWayAndWhereItWasStopped) {
    const QRgb dark_blue = model_pixel(single_colour(4));
    as_user([&] {
        ASSERT_TRUE(build_dragon({23, 1, blue_button, one_way_button}));
        {
            // The renderer stands between its first edge, which ends at 349, 350, and its next.
            const auto held = hold_surface_once_drawn({349, 350}, dark_blue);
            ASSERT_NE(held, nullptr);
            const QString under_way = qt_text(u"Дракон строится. Число сгибов: 23. Ребер: 8388608. "
                                              u"Длина ребра: 1. Цвет: синий. Повороты: в одну "
                                              u"сторону.");
            EXPECT_EQ(drawing_window_reading().description, under_way);
            choose(dragon_menu, stop_item);
            ASSERT_TRUE(wait_until([] { return draw_request.load() == 0; }));
            // Still finishing its edge, the renderer has not noted how far it came.
            EXPECT_EQ(drawing_window_reading().description, under_way);
        }
        ASSERT_TRUE(wait_until_idle());
        const int drawn = on_window([] { return picture_edge_count; });
        ASSERT_GE(drawn, 1);
        ASSERT_LT(drawn, 1 << 23);
        EXPECT_EQ(drawing_window_reading().description,
                  qt_text(u"Дракон остановлен. Число сгибов: 23. Ребер: ") +
                      QString::number(drawn) +
                      qt_text(u" из 8388608. Длина ребра: 1. Цвет: синий. Повороты: в одну "
                              u"сторону."));
    });
}

TEST_F(DrawingReadingTest, TellsOfABuildStoppedBeforeItsFirstEdge) {
    as_user([] {
        QWidget* dialog = open_parameters_dialog(9, 2);
        ASSERT_NE(dialog, nullptr);
        build_and_stop_at_once(dialog);
        ASSERT_TRUE(wait_until_idle());
        EXPECT_EQ(drawing_window_reading().description,
                  qt_text(u"Построение остановлено до первого ребра: на поле прежний рисунок."));
    });
}

TEST_F(DrawingReadingTest, ChoicesLeftInACancelledDialogLeaveThePictureAsItWasTold) {
    as_user([&] {
        ASSERT_TRUE(build_dragon({10, 2, green_button, one_way_button}));
        QWidget* box = wait_for_modal();
        ASSERT_EQ(box, completion_box());
        close_message_box(box);
        ASSERT_TRUE(wait_until_idle());
        const QString told = drawing_window_reading().description;
        EXPECT_EQ(told, qt_text(u"Дракон построен. Число сгибов: 10. Ребер: 1024. Длина ребра: "
                                u"2. Цвет: зелёный. Повороты: в одну сторону."));

        QWidget* cancelled = open_parameters_dialog(15, 7);
        ASSERT_NE(cancelled, nullptr);
        click(cancelled, white_button);
        click(cancelled, alternating_button);
        EXPECT_EQ(drawing_window_reading().description, told) << "while the dialog is open";
        click(cancelled, cancel_button);
        ASSERT_TRUE(commands_done());
        // The cancelled dialog keeps the colour and turns that it was given.
        EXPECT_EQ(on_window([] { return colour_choice; }), 1);
        EXPECT_EQ(on_window([] { return alternating_turns; }), 1);
        EXPECT_EQ(drawing_window_reading().description, told);
    });
}

} // namespace

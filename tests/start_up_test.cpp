// Start-up after the video memory answer: the five display presets with their titles, the drawing
// window, the grey surface and the state defaults. The About text that start-up gives is checked
// in the About box of the whole program (program_test).
#include "app/program_state.h"
#include "app/start_up.h"
#include "platform/frame/frame.h"
#include "platform/process/runtime.h"
#include "tests/harness/surface.h"
#include "tests/harness/texts.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMainWindow>
#include <QMdiSubWindow>

#include <string>

namespace {

using namespace harness;

// One row ties the input, choice, to what start-up must have set once it returns. Start direction
// and start point come twice, for one-way and for alternating turns, and both sets are checked
// whichever mode is on.
struct PresetCase {
    int choice;
    int width, height, folds;
    int first_one_way, first_alternating;
    int one_way_x, one_way_y, alternating_x, alternating_y;
    std::u16string title; // all 28 characters, blanks included
};

// Titles are padded at the end to equal length: "640 на 480" makes 26 characters with the common
// beginning, so two blanks follow, while "1600 на 1200" fills all 28.
const PresetCase presets[] = {
    {1, 640, 480, 17, 4, 3, 350, 350, 60, 60, u"Дракон Ксорта - 640 на 480  "},
    {2, 1152, 864, 19, 1, 3, 360, 175, 60, 60, u"Дракон Ксорта - 1152 на 864 "},
    {3, 1600, 1200, 20, 1, 3, 350, 350, 10, 30, u"Дракон Ксорта - 1600 на 1200"},
    {4, 2260, 1750, 21, 4, 3, 750, 350, 10, 10, u"Дракон Ксорта - 2260 на 1750"},
    {5, 3200, 2400, 22, 4, 1, 750, 350, 10, 10, u"Дракон Ксорта - 3200 на 2400"},
};

class StartUp : public testing::TestWithParam<PresetCase> {
protected:
    // Runs once before the first preset, so all five cases share one frame.
    static void SetUpTestSuite() { open_program_frame(); }
};

TEST_P(StartUp, AppliesThePresetOpensTheWindowAndSetsTheDefaults) {
    const PresetCase& preset = GetParam();
    // Leftovers of an earlier session of choices, which start-up must not keep.
    edge_length = edge_length_shown = 7;
    // Each leftover differs from the default expected below, so a value that start-up failed to
    // write would show.
    colour_choice = 4;
    multicolour = alternating_turns = 1;
    draw_request.store(1);

    // Start-up reads the choice, so it has to be set before the call.
    video_choice = preset.choice;
    run_on_program_thread(prepare_program_state);

    EXPECT_EQ(screen_width, preset.width);
    EXPECT_EQ(screen_height, preset.height);
    EXPECT_EQ(fold_count, preset.folds);
    EXPECT_EQ(fold_count_shown, preset.folds);
    EXPECT_EQ(first_dir_one_way, preset.first_one_way);
    EXPECT_EQ(first_dir_alternating, preset.first_alternating);
    EXPECT_EQ(start_x_one_way, preset.one_way_x);
    EXPECT_EQ(start_y_one_way, preset.one_way_y);
    EXPECT_EQ(start_x_alternating, preset.alternating_x);
    EXPECT_EQ(start_y_alternating, preset.alternating_y);
    EXPECT_EQ(std::u16string(window_title.view()), preset.title);
    EXPECT_EQ(edge_length, 1);
    EXPECT_EQ(edge_length_shown, 1);
    EXPECT_EQ(colour_choice, 2);
    EXPECT_EQ(multicolour, 0);
    EXPECT_EQ(alternating_turns, 0);
    EXPECT_EQ(draw_request.load(), 0);

    // The frame outlives each case, so a count of one also shows that windows of earlier presets
    // are gone.
    const QList<QMdiSubWindow*> windows = platform::frame()->findChildren<QMdiSubWindow*>();
    ASSERT_EQ(windows.size(), 1);
    // The window's own title has no trailing blanks: for 640 by 480 the last other character is at
    // index 25, which leaves 26.
    const std::u16string shown = preset.title.substr(0, preset.title.find_last_not_of(u' ') + 1);
    EXPECT_EQ(windows[0]->windowTitle(), qt_text(shown));
    EXPECT_FALSE(windows[0]->windowIcon().isNull());

    const QImage surface = surface_copy();
    // Stops here on a wrong size.
    ASSERT_EQ(surface.size(), QSize(preset.width, preset.height));
    QImage grey(surface.size(), QImage::Format_RGB32);
    grey.fill(qRgb(127, 127, 127));
    // QImage equality compares format as well as pixels, hence RGB32 above.
    EXPECT_TRUE(surface == grey);
}

// Names cases by choice, as in choice_3, which keeps them unique.
INSTANTIATE_TEST_SUITE_P(EveryPreset, StartUp, testing::ValuesIn(presets), [](const auto& info) {
    return "choice_" + std::to_string(info.param.choice);
});

} // namespace

// "Сохранить" with "SVG Files(*.svg)" on the whole program, driven as a user drives it: the file,
// rendered by rsvg-convert at scale 1, is the surface pixel for pixel, for start-up's grey, for a
// finished gradient after a parameters dialog closed with "Отмена" changed the colour, and for a
// drawing stopped a moment before the save, whose last edge the save waits for; and no file, with
// the reason, for a drawing whose sequence a build stopped before its first edge has replaced.
#include "app/program_state.h"
#include "dialogs/dialog_templates.h"
#include "engine/fold_sequence.h"
#include "platform/surface/surface_view.h"
#include "tests/harness/dialogs.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/picture_commands.h"
#include "tests/harness/surface.h"
#include "tests/harness/svg_rendering.h"
#include "tests/harness/user.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <initializer_list>

namespace {

using namespace harness;

class SvgSaving : public testing::Test {
protected:
    static void SetUpTestSuite() { start_program(0); } // "Дальше": 1600 x 1200, one way at 350, 350
    void TearDown() override {
        as_user([] { ASSERT_TRUE(wait_until_idle()); });
    }
};

// Chooses "Сохранить", picks the SVG filter in its dialog with the keyboard and saves under the
// name typed without a suffix, into the folder. The user's thread.
void start_saving_svg(const QString& folder, const QString& typed_name) {
    choose(dragon_menu, save_item);
    auto* dialog = qobject_cast<QFileDialog*>(wait_for_modal());
    ASSERT_NE(dialog, nullptr) << "no save dialog";
    on_window([=] {
        dialog->setDirectory(folder);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(dialog->nameFilters().value(2), save_filters[2]) << "SVG is not the third filter";
        choose_filter(*dialog, 2);
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("svg"));
        name->setFocus();
        name->setText(typed_name);
        QTest::keyClick(name, Qt::Key_Return);
    });
}

// "Построить" with the given buttons clicked in its dialog first, and the drawing's end waited
// for and its box closed. The user's thread.
void build_to_the_end(std::initializer_list<int> buttons) {
    choose(dragon_menu, new_item);
    QWidget* dialog = wait_for_modal();
    ASSERT_NE(dialog, nullptr);
    for (const int button : buttons)
        click(dialog, button);
    click(dialog, build_button);
    QWidget* box = wait_for_modal();
    ASSERT_EQ(box, completion_box());
    close_message_box(box);
    ASSERT_TRUE(wait_until_idle());
}

// The saved file rendered, against the surface now.
void expect_svg_of_the_surface(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const RenderedSvg rendered = render_svg(file.readAll());
    ASSERT_EQ(rendered.problem, "");
    EXPECT_EQ(picture_difference(rendered.pixels, surface_copy()), "");
}

} // namespace

// First, while nothing has been drawn.
TEST_F(SvgSaving, BeforeAnyDrawingTheFileIsStartUpsGrey) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    as_user([&] {
        start_saving_svg(folder.path(), QStringLiteral("grey"));
        ASSERT_TRUE(commands_done());
        expect_svg_of_the_surface(folder.filePath(QStringLiteral("grey.svg")));
    });
}

TEST_F(SvgSaving, AFinishedGradientIsSavedAsDrawnThoughACancelledDialogChangedTheColours) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    as_user([&] {
        on_window([] {
            fold_count_shown = 14;
            edge_length_shown = 2;
        });
        build_to_the_end({multicolour_button, alternating_button});

        // The dialog's buttons set the colour and the turns as they are clicked, "Отмена" or not.
        choose(dragon_menu, new_item);
        QWidget* cancelled = wait_for_modal();
        ASSERT_NE(cancelled, nullptr);
        click(cancelled, pink_button);
        click(cancelled, one_way_button);
        click(cancelled, cancel_button);
        ASSERT_TRUE(commands_done());
        ASSERT_EQ(on_window([] { return multicolour; }), 0);

        start_saving_svg(folder.path(), QStringLiteral("gradient"));
        ASSERT_TRUE(commands_done());
        expect_svg_of_the_surface(folder.filePath(QStringLiteral("gradient.svg")));
    });
}

// "Остановить" gives "Сохранить" back at once, while the renderer may still be on its last edge;
// the save waits for it, so the file holds every edge on the surface and no other.
TEST_F(SvgSaving, ASaveRightAfterAStopWaitsForTheRenderersLastEdge) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    as_user([&] {
        on_window([] {
            fold_count_shown = 23;
            edge_length_shown = 1;
        });
        choose(dragon_menu, new_item);
        QWidget* dialog = wait_for_modal();
        ASSERT_NE(dialog, nullptr);
        click(dialog, blue_button);
        click(dialog, build_button);
        const QString path = folder.filePath(QStringLiteral("stopped.svg"));
        {
            // The renderer stands between its first edge, which ends at 349, 350, and its next.
            const auto held = hold_surface_once_drawn({349, 350}, qRgb(0, 0, 120));
            ASSERT_NE(held, nullptr);
            choose(dragon_menu, stop_item);
            start_saving_svg(folder.path(), QStringLiteral("stopped"));
            // The save waits in a loop of its own, and has written nothing yet.
            ASSERT_TRUE(wait_until([] {
                return QApplication::activeModalWidget() == nullptr &&
                       QThread::currentThread()->loopLevel() > 0;
            })) << "the save did not start";
            EXPECT_FALSE(QFile::exists(path)) << "the save did not wait for the renderer";
            EXPECT_EQ(renderer_busy.load(), 1);
        }
        // Released, the renderer draws one more edge, finds the request lowered and lets go.
        ASSERT_TRUE(commands_done());
        ASSERT_TRUE(wait_until_idle());
        EXPECT_GT(on_window([] { return picture_edge_count; }), 1);
        EXPECT_LT(on_window([] { return picture_edge_count; }), 1 << 23);
        expect_svg_of_the_surface(path);
    });
}

// "Построить" builds the sequence and raises the request, which the idle loop looks at every few
// hundred milliseconds; "Остановить" may come first, and the surface then keeps the last drawing
// while the sequence is the new one. That build is made here between two looks, the request left
// lowered. The save says why it cannot write the drawing's edges and begins no file; the next
// drawing can be saved again.
TEST_F(SvgSaving, AfterABuildStoppedBeforeItsFirstEdgeTheSaveSaysWhyAndWritesNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    as_user([&] {
        on_window([] {
            fold_count = fold_count == 12 ? 13 : 12;
            build_fold_sequence();
        });
        start_saving_svg(folder.path(), QStringLiteral("replaced"));
        auto* box = qobject_cast<QMessageBox*>(wait_for_modal());
        ASSERT_NE(box, nullptr) << "no box about the failed save";
        const QString text = on_window([=] { return box->text(); });
        EXPECT_TRUE(text.contains(QStringLiteral("остановлен до первой линии")))
            << text.toStdString();
        close_message_box(box);
        ASSERT_TRUE(commands_done());
        EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "a file was begun";

        on_window([] { fold_count_shown = 10; });
        build_to_the_end({});
        start_saving_svg(folder.path(), QStringLiteral("drawn"));
        ASSERT_TRUE(commands_done());
        expect_svg_of_the_surface(folder.filePath(QStringLiteral("drawn.svg")));
    });
}

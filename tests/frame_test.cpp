// The frame and what it shows besides its menus: the status bar, the frame shown maximised as
// asked before it existed, the process's end when the frame closes, the one drawing window with
// its title and icon and its size restored from maximised, the message box over the frame, the
// boxes that Escape closes, and the About text that the frame keeps.
#include "platform/frame/frame.h"
#include "platform/frame/message_boxes.h"
#include "platform/test_access.h"
#include "platform/window_services.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/surface.h"
#include "tests/harness/test_frame.h"
#include "tests/harness/texts.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace harness;

const auto* const environment = testing::AddGlobalTestEnvironment(new TestFrameEnvironment);

TEST(Frame, HidesTheStatusBarAtTheFirstClickAndTogglesIt) {
    QStatusBar* status = platform::frame()->statusBar();
    // The environment clicked once before the frame existed.
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(click_standard_command(standard_command_status_bar));
    EXPECT_TRUE(status->isVisible());
    run_on_program_thread([] { click_standard_command(standard_command_status_bar); });
    EXPECT_FALSE(status->isVisible());
    EXPECT_FALSE(click_standard_command(2));
}

TEST(Frame, IsShownMaximisedAsAskedBeforeItExisted) {
    EXPECT_TRUE(platform::frame()->isMaximized());
    EXPECT_TRUE(platform::frame()->isVisible());
}

TEST(FrameDeathTest, ClosingTheFrameEndsTheProcessAtOnceEvenWhileAThreadDraws) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] {
                for (;;) {
                    move_pen_to(0, 0);
                    line_to(environment_surface_width - 1, environment_surface_height - 1);
                }
            }).detach();
            platform::frame()->close();
            // Still here: the close did not end the process.
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DrawingWindow, HasItsTitleWithoutTrailingBlanksAndTheChildIcon) {
    QMdiSubWindow* child = platform::frame()->findChild<QMdiSubWindow*>();
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(open_graphics_window(10, u"user", u"Дракон Ксорта - 640 на 480  "));
    EXPECT_EQ(child->windowTitle(), qt_text(u"Дракон Ксорта - 640 на 480"));
    const QIcon icon = child->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    EXPECT_FALSE(icon.pixmap(32, 32).toImage().isNull());
    // One drawing window: another unit is refused, and the window stays.
    EXPECT_FALSE(open_graphics_window(11, u"user", u"Other"));
    EXPECT_EQ(platform::frame()->findChildren<QMdiSubWindow*>().size(), 1);
    EXPECT_TRUE(activate_window(10));
    EXPECT_FALSE(activate_window(11));
    // A configuration with a title renames the window; blanks keep it.
    WindowConfiguration configuration{
        environment_surface_width, environment_surface_height, -1, -1, -1, 0x8000C, {}};
    configuration.title = u"Renamed";
    ASSERT_TRUE(configure_window(configuration));
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Renamed"));
    configuration.title = u"";
    ASSERT_TRUE(configure_window(configuration));
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Renamed"));
    // Closing the drawing window is refused: it lives as long as the program.
    child->close();
    EXPECT_TRUE(child->isVisible());
}

// Restored from maximised by its button, the drawing window shows its whole surface, or as much
// of it as the frame has room for, across and down: the window had no size of its own before.
using RestoredDrawingWindow = SurfaceTest;

TEST_F(RestoredDrawingWindow, ShowsTheSurfaceAsFarAsTheFrameHasRoom) {
    QMdiSubWindow* child = platform::frame()->findChild<QMdiSubWindow*>();
    ASSERT_NE(child, nullptr);
    auto* view = qobject_cast<QScrollArea*>(platform::drawing_window_widget());
    ASSERT_NE(view, nullptr);
    // Larger than the frame can ever be: larger than the screen.
    const QSize screen = child->screen()->size();
    struct SizeCase {
        const char* what;
        QSize surface;
        bool whole_across, whole_down;
    };
    const SizeCase cases[] = {
        {"a surface with room to spare", {300, 200}, true, true},
        {"a surface wider than the frame", {screen.width() + 100, 150}, false, true},
        {"a surface taller than the frame", {120, screen.height() + 100}, true, false},
        {"a surface larger both ways", screen + QSize(300, 200), false, false},
    };
    for (const SizeCase& size_case : cases) {
        SCOPED_TRACE(size_case.what);
        give_surface(size_case.surface.width(), size_case.surface.height());
        child->showMaximized();
        ASSERT_TRUE(wait_until([&] { return child->isMaximized(); }));
        // The frame's room for the window: what it fills maximised.
        const QSize room = child->size();
        child->showNormal();
        // Once the window has taken its size: the whole surface in its view where it has room,
        // and the frame's whole room where it has not.
        const QSize surface = view->widget()->size();
        const auto shows_the_surface = [&] {
            const QSize viewport = view->viewport()->size();
            const bool across = size_case.whole_across ? viewport.width() == surface.width()
                                                       : child->width() == room.width();
            const bool down = size_case.whole_down ? viewport.height() == surface.height()
                                                   : child->height() == room.height();
            return across && down;
        };
        EXPECT_TRUE(wait_until(shows_the_surface))
            << "the window is " << child->width() << " x " << child->height() << ", its view "
            << view->viewport()->width() << " x " << view->viewport()->height();
        EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(child->geometry()));
        EXPECT_EQ(view->horizontalScrollBar()->isVisible(), !size_case.whole_across);
        EXPECT_EQ(view->verticalScrollBar()->isVisible(), !size_case.whole_down);
    }
    child->showMaximized();
    EXPECT_TRUE(wait_until([&] { return child->isMaximized(); }));
}

TEST(MessageBox, ShowsTextAndCaptionWithOneOkButtonAndWaitsForIt) {
    std::atomic<bool> returned{false};
    bool modal = false;
    bool ok_button = false;
    QWidget* parent = nullptr;
    std::int32_t result = -1;
    const Boxes boxes = boxes_shown_by(
        [&] {
            run_on_program_thread([&] {
                result = message_box(u"Новый Дракон построен", u"KSORTA", message_box_ok);
                returned = true;
            });
        },
        [&](QWidget* box) {
            modal = box->isModal();
            parent = box->parentWidget();
            ok_button = qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok) != nullptr;
            // The caller is still waiting while the box is open.
            EXPECT_FALSE(returned.load());
        });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, qt_text(u"Новый Дракон построен"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("KSORTA"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(boxes[0].buttons, 1);
    EXPECT_TRUE(ok_button);
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, platform::frame());
    EXPECT_EQ(result, 1);
}

// Escape closes every box, as its one button does: the message box, the box of a failure and
// the About box.
TEST(MessageBox, EscapeClosesEachBox) {
    struct BoxCase {
        const char* what;
        std::function<void()> show;
    };
    const BoxCase cases[] = {
        {"the message box",
         [] {
             run_on_program_thread(
                 [] { message_box(u"Новый Дракон построен", u"KSORTA", message_box_ok); });
         }},
        {"the box of a failure",
         [] { platform::show_failure(QStringLiteral("Сохранить"), QStringLiteral("Нет места")); }},
        {"the About box", [] { command_about(0); }},
    };
    for (const BoxCase& box_case : cases) {
        SCOPED_TRACE(box_case.what);
        bool open_after_escape = true;
        act_on_next_modal(
            [&](QWidget* box) {
                QTest::keyClick(box, Qt::Key_Escape);
                open_after_escape = box->isVisible();
            },
            [](QWidget* box) {
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
            });
        box_case.show();
        EXPECT_FALSE(open_after_escape);
    }
}

TEST(AboutText, KeepsLinesAndDropsTrailingBlanks) {
    set_about_text(u"Дракон Ксорта версия 2.1\rsecond line   ");
    EXPECT_EQ(platform::about_text(), qt_text(u"Дракон Ксорта версия 2.1\rsecond line"));
    std::u16string long_text(600, u'x');
    set_about_text(long_text);
    EXPECT_EQ(platform::about_text().size(), 512);
}

} // namespace

// Panning: the drawing window moves over a surface larger than itself by drag, wheel and keys, as
// the window system delivers them to the frame's window, and the picture stays as it was.
#include "platform/frame/frame.h"
#include "platform/test_access.h"
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/surface.h"
#include "tests/harness/test_frame.h"
#include "tests/harness/texts.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

namespace {

using namespace harness;

const auto* const environment = testing::AddGlobalTestEnvironment(new TestFrameEnvironment);

class Panning : public SurfaceTest {
protected:
    void SetUp() override {
        start_drawing(3200, 2400);
        // A picture of slanted lines, so that a click that drew anything would show.
        run_on_program_thread([] {
            for (int x = 0; x < 3200; x += 97) {
                move_pen_to(x, 0);
                line_to(x + 2399, 2399);
            }
        });
        platform::flush_surface_changes();
        picture_ = surface_copy();
        scroll_ = qobject_cast<QScrollArea*>(platform::drawing_window_widget());
        ASSERT_NE(scroll_, nullptr);
        frame_ = platform::frame();
        frame_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
        process_events_for(20);
        ASSERT_GT(across()->maximum(), 1000);
        ASSERT_GT(down()->maximum(), 1000);
        across()->setValue(1000);
        down()->setValue(900);
    }

    void TearDown() override {
        EXPECT_TRUE(surface_copy() == picture_) << "the picture changed";
        SurfaceTest::TearDown();
    }

    QScrollBar* across() const { return scroll_->horizontalScrollBar(); }
    QScrollBar* down() const { return scroll_->verticalScrollBar(); }
    QPoint scrolled() const { return QPoint(across()->value(), down()->value()); }

    // A point of the viewport in the frame window's own coordinates, where events arrive.
    QPoint in_frame(QPoint viewport_point) const {
        return scroll_->viewport()->mapTo(frame_, viewport_point);
    }

    // The surface's pixel under a point of the viewport.
    QPoint surface_under(QPoint viewport_point) const {
        return platform::surface_widget()->mapFrom(scroll_->viewport(), viewport_point);
    }

    Qt::CursorShape cursor() const { return scroll_->viewport()->cursor().shape(); }

    void turn_wheel(QPoint viewport_point, int angle, Qt::KeyboardModifiers modifiers) {
        const QPoint at = in_frame(viewport_point);
        QWheelEvent wheel(at, frame_->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        // Delivered as QTest delivers its own: as the window system's, for only those go on to
        // the scroll area when the surface widget under the pointer lets them pass.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(frame_->windowHandle(), &wheel);
    }

    QImage picture_;
    QScrollArea* scroll_ = nullptr;
    QMainWindow* frame_ = nullptr;
};

TEST_F(Panning, DraggingMovesTheSurfaceUnderThePointerWithAClosedHand) {
    QWindow* window = frame_->windowHandle();
    const QPoint start(300, 200);
    const QPoint held = surface_under(start);
    const QPoint scrolled_at_start = scrolled();
    EXPECT_NE(cursor(), Qt::ClosedHandCursor);
    QTest::mousePress(window, Qt::LeftButton, {}, in_frame(start));
    EXPECT_EQ(cursor(), Qt::ClosedHandCursor) << "while dragging";
    const QPoint moves[] = {{-5, 0}, {-150, -100}, {120, 90}, {0, -170}, {250, 0}};
    for (QPoint moved : moves) {
        SCOPED_TRACE(testing::Message() << "moved by " << moved.x() << ", " << moved.y());
        QTest::mouseMove(window, in_frame(start + moved));
        EXPECT_EQ(scrolled(), scrolled_at_start - moved);
        EXPECT_EQ(surface_under(start + moved), held) << "the same pixel stays under the pointer";
        EXPECT_EQ(cursor(), Qt::ClosedHandCursor);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, in_frame(start + moves[4]));
    EXPECT_NE(cursor(), Qt::ClosedHandCursor) << "after the drag";
    const QPoint left_at = scrolled();
    QTest::mouseMove(window, in_frame(start));
    EXPECT_EQ(scrolled(), left_at) << "a move without the button pans nothing";

    // Past the surface's edges the view stops at them, and the drag goes on from there.
    QTest::mousePress(window, Qt::LeftButton, {}, in_frame(start));
    QTest::mouseMove(window, in_frame(start + QPoint(3000, 3000)));
    EXPECT_EQ(scrolled(), QPoint(0, 0));
    QTest::mouseMove(window, in_frame(start - QPoint(3000, 3000)));
    EXPECT_EQ(scrolled(), QPoint(across()->maximum(), down()->maximum()));
    QTest::mouseMove(window, in_frame(start + QPoint(10, 20)));
    QTest::mouseRelease(window, Qt::LeftButton, {}, in_frame(start + QPoint(10, 20)));
    EXPECT_EQ(scrolled(), left_at - QPoint(10, 20));
}

// No click in the drawing window changes the picture or pans it; only the left button drags.
TEST_F(Panning, ClicksAndOtherButtonsNeitherDrawNorPan) {
    QWindow* window = frame_->windowHandle();
    const QPoint at(250, 180);
    const QPoint scrolled_at_start = scrolled();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(testing::Message() << "button " << button);
        QTest::mouseClick(window, button, {}, in_frame(at));
        QTest::mouseDClick(window, button, {}, in_frame(at));
        QTest::mouseClick(window, button, Qt::ShiftModifier | Qt::ControlModifier, in_frame(at));
        EXPECT_EQ(scrolled(), scrolled_at_start);
        EXPECT_NE(cursor(), Qt::ClosedHandCursor);
    }
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(testing::Message() << "dragging with button " << button);
        QTest::mousePress(window, button, {}, in_frame(at));
        QTest::mouseMove(window, in_frame(at - QPoint(100, 60)));
        QTest::mouseRelease(window, button, {}, in_frame(at - QPoint(100, 60)));
        EXPECT_EQ(scrolled(), scrolled_at_start);
        // Whatever a context menu the button opened, it goes again.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    process_events_for(20);
    platform::flush_surface_changes();
}

TEST_F(Panning, TheWheelScrollsDownAndWithShiftAcross) {
    const QPoint at(200, 150);
    const QPoint scrolled_at_start = scrolled();
    turn_wheel(at, -120, Qt::NoModifier); // one notch towards the user
    const int notch = down()->value() - scrolled_at_start.y();
    EXPECT_GT(notch, 0) << "the wheel scrolls down";
    EXPECT_EQ(across()->value(), scrolled_at_start.x());
    turn_wheel(at, 120, Qt::NoModifier);
    EXPECT_EQ(scrolled(), scrolled_at_start);

    turn_wheel(at, -120, Qt::ShiftModifier);
    EXPECT_EQ(scrolled(), scrolled_at_start + QPoint(notch, 0)) << "Shift scrolls across";
    turn_wheel(at, 240, Qt::ShiftModifier);
    EXPECT_EQ(scrolled(), scrolled_at_start - QPoint(notch, 0));
}

TEST_F(Panning, KeysScrollWhenTheDrawingWindowHasTheFocus) {
    QWindow* window = frame_->windowHandle();
    // A click gives the drawing window the focus, and leaves the view where it was.
    const QPoint scrolled_at_start = scrolled();
    QTest::mouseClick(window, Qt::LeftButton, {}, in_frame(QPoint(100, 100)));
    ASSERT_EQ(QApplication::focusWidget(), scroll_);
    ASSERT_EQ(scrolled(), scrolled_at_start);
    const int step_across = across()->singleStep();
    const int step_down = down()->singleStep();
    const int page = down()->pageStep();
    ASSERT_GT(step_across, 0);
    ASSERT_GT(step_down, 0);
    ASSERT_GT(page, step_down);
    struct Press {
        Qt::Key key;
        QPoint moved; // the view's move
    };
    const Press presses[] = {
        {Qt::Key_Down, {0, step_down}}, {Qt::Key_Right, {step_across, 0}},
        {Qt::Key_Up, {0, -step_down}},  {Qt::Key_Left, {-step_across, 0}},
        {Qt::Key_PageDown, {0, page}},  {Qt::Key_PageUp, {0, -page}},
        {Qt::Key_PageUp, {0, -page}},   {Qt::Key_PageDown, {0, page}},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(testing::Message() << "key " << press.key);
        const QPoint before = scrolled();
        QTest::keyClick(window, press.key);
        const QPoint expected(std::clamp(before.x() + press.moved.x(), 0, across()->maximum()),
                              std::clamp(before.y() + press.moved.y(), 0, down()->maximum()));
        EXPECT_EQ(scrolled(), expected);
        EXPECT_NE(scrolled(), before);
    }
}

} // namespace

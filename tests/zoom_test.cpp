// The drawing window's zoom, by the keys of the "Вид" menu and Ctrl with the wheel: below one to
// one each screen pixel the mean of the surface pixels it covers, above it each surface pixel a
// square of whole screen pixels, the whole surface fitted into the window, the point under the
// pointer kept there, the pans at any zoom, and a picture drawn meanwhile shown at the zoom.
#include "platform/frame/frame.h"
#include "platform/test_access.h"
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/surface.h"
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

#include <vector>

namespace {

using namespace harness;

class Zoom : public ProgramFrameTest {
protected:
    void SetUp() override {
        view_ = qobject_cast<QScrollArea*>(platform::drawing_window_widget());
        ASSERT_NE(view_, nullptr);
        platform::frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(platform::frame()));
    }

    void TearDown() override {
        press(Qt::Key_1);
        give_surface(640, 480);
    }

    // Ctrl with the key, as the frame receives it.
    static void press(Qt::Key key) {
        QTest::keyClick(platform::frame(), key, Qt::ControlModifier);
        process_events_for(20);
    }

    QPoint scrolled() const {
        return QPoint(view_->horizontalScrollBar()->value(), view_->verticalScrollBar()->value());
    }

    QSize shown_size() const { return platform::surface_widget()->size(); }

    // Waits until the viewport shows what the view of the whole zoomed surface holds under it, as
    // far as the surface reaches; says where it differs if it never does.
    void expect_view_of(const QImage& zoomed) const {
        const QRect part =
            QRect(scrolled(), view_->viewport()->size()) & QRect(QPoint(0, 0), zoomed.size());
        const QImage expected = zoomed.copy(part);
        const auto shown = [&] {
            return shown_in_drawing_window().copy(QRect(QPoint(0, 0), part.size()));
        };
        wait_until([&] { return shown() == expected; }, 3000);
        EXPECT_EQ(picture_difference(shown(), expected), "")
            << "scrolled to " << part.x() << ", " << part.y() << ", " << part.width() << " x "
            << part.height() << " in view";
    }

    // A wheel's turn at a point of the viewport, delivered as the window system's.
    void turn_wheel(QPoint viewport_point, int angle,
                    Qt::KeyboardModifiers modifiers = Qt::ControlModifier) const {
        QMainWindow* frame = platform::frame();
        const QPoint at = view_->viewport()->mapTo(frame, viewport_point);
        QWheelEvent wheel(at, frame->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(frame->windowHandle(), &wheel);
        process_events_for(20);
    }

    QScrollArea* view_ = nullptr;
};

// Zoomed out by steps from one to one, a surface is shown at two thirds and at a half of its
// size; "Весь рисунок" shows a surface larger than the window whole, its tighter side filling the
// window, with no scroll bar. Each screen pixel is the mean of the surface pixels it covers, also
// for lines drawn afterwards.
TEST_F(Zoom, BelowOneToOneEachScreenPixelIsTheMeanOfTheSurfacePixelsItCovers) {
    struct ZoomOut {
        const char* what;
        QSize surface;
        void (*draw)(int, int);
        std::vector<Qt::Key> keys;
        int screen, of_surface; // the zoom that the keys give; 0 for the fitted one
    };
    const ZoomOut cases[] = {
        {"noise at two thirds", {1201, 901}, draw_noise, {Qt::Key_Minus}, 2, 3},
        {"the test pattern at a half",
         {1001, 751},
         draw_test_pattern,
         {Qt::Key_Minus, Qt::Key_Minus},
         1,
         2},
        {"noise, the whole surface", {3200, 2400}, draw_noise, {Qt::Key_0}, 0, 0},
    };
    for (const ZoomOut& zoom_out : cases) {
        SCOPED_TRACE(zoom_out.what);
        const QSize surface = zoom_out.surface;
        give_surface(surface.width(), surface.height());
        zoom_out.draw(surface.width(), surface.height());
        for (const Qt::Key key : zoom_out.keys)
            press(key);
        QSize shown(surface.width() * zoom_out.screen / std::max(zoom_out.of_surface, 1),
                    surface.height() * zoom_out.screen / std::max(zoom_out.of_surface, 1));
        if (zoom_out.screen == 0) {
            // The window without scroll bars holds the whole surface, by its tighter side.
            EXPECT_EQ(view_->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(view_->verticalScrollBar()->maximum(), 0);
            const QSize room = view_->viewport()->size();
            const bool across =
                qint64{room.width()} * surface.height() <= qint64{room.height()} * surface.width();
            shown = across
                        ? QSize(room.width(), surface.height() * room.width() / surface.width())
                        : QSize(surface.width() * room.height() / surface.height(), room.height());
        }
        EXPECT_EQ(shown_size(), shown);
        expect_view_of(area_mean_scaled(surface_copy(), shown));
        draw_thin_lines(surface.width(), surface.height());
        expect_view_of(area_mean_scaled(surface_copy(), shown));
        press(Qt::Key_1);
    }
}

// Zoomed in by steps from one to one (Ctrl++ and Ctrl+=), each surface pixel is a square of two
// and then three screen pixels, also for lines drawn afterwards; the pans reach across the
// surface at that size.
TEST_F(Zoom, AboveOneToOneEachSurfacePixelIsASquareOfWholeScreenPixels) {
    give_surface(701, 503);
    draw_test_pattern(701, 503);
    int side = 1;
    for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Equal}) {
        press(key);
        ++side;
        SCOPED_TRACE(testing::Message() << "squares of " << side);
        EXPECT_EQ(shown_size(), QSize(701 * side, 503 * side));
        EXPECT_EQ(view_->horizontalScrollBar()->maximum(), 701 * side - view_->viewport()->width());
        EXPECT_EQ(view_->verticalScrollBar()->maximum(), 503 * side - view_->viewport()->height());
        view_->horizontalScrollBar()->setValue(333);
        view_->verticalScrollBar()->setValue(251);
        expect_view_of(in_squares(surface_copy(), side));
        draw_thin_lines(701, 503);
        expect_view_of(in_squares(surface_copy(), side));
    }
    // "Один к одному" brings back the view of every surface pixel as one screen pixel.
    press(Qt::Key_1);
    EXPECT_EQ(shown_size(), QSize(701, 503));
    expect_view_of(surface_copy());
}

// Ctrl with the wheel zooms in a step for each notch turned away, and out for each turned back,
// with the surface pixel under the pointer staying under it; a fine wheel's small turns add up to
// a notch. It pans nothing by itself.
TEST_F(Zoom, CtrlWithTheWheelZoomsAboutThePointer) {
    give_surface(3200, 2400);
    draw_test_pattern(3200, 2400);
    view_->horizontalScrollBar()->setValue(1000);
    view_->verticalScrollBar()->setValue(900);
    const QPoint pointer(301, 207);
    const QPoint held = scrolled() + pointer; // at one to one
    // The surface pixel under the middle of the screen pixel at the pointer.
    const auto under_pointer = [&] {
        const QPoint on_widget = scrolled() + pointer;
        const QSize shown = shown_size();
        return QPoint((2 * on_widget.x() + 1) * 3200 / (2 * shown.width()),
                      (2 * on_widget.y() + 1) * 2400 / (2 * shown.height()));
    };
    struct Turn {
        int angle;
        QSize shown;
    };
    const Turn turns[] = {
        {120, {6400, 4800}},  // 2 to 1
        {240, {12800, 9600}}, // two notches: 3 to 1, then 4 to 1
        {-120, {9600, 7200}}, // 3 to 1
        {60, {9600, 7200}},   // half a notch: nothing yet
        {60, {12800, 9600}},  // and the other half: 4 to 1
        {-360, {3200, 2400}}, // back down to one to one
        {-120, {2133, 1600}}, // 2 to 3
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(testing::Message() << "a turn of " << turn.angle);
        turn_wheel(pointer, turn.angle);
        EXPECT_EQ(shown_size(), turn.shown);
        EXPECT_EQ(under_pointer(), held);
    }
}

// The pans work at any zoom: a drag moves the surface with the pointer, the wheel scrolls down,
// and the arrow keys scroll, at half the size and at three times it.
TEST_F(Zoom, ThePansWorkAtAnyZoom) {
    give_surface(3200, 2400);
    draw_test_pattern(3200, 2400);
    QWindow* window = platform::frame()->windowHandle();
    const auto in_frame = [&](QPoint viewport_point) {
        return view_->viewport()->mapTo(platform::frame(), viewport_point);
    };
    for (const std::vector<Qt::Key>& keys :
         {std::vector<Qt::Key>{Qt::Key_Minus, Qt::Key_Minus}, std::vector<Qt::Key>{Qt::Key_Plus}}) {
        press(Qt::Key_1);
        for (const Qt::Key key : keys)
            press(key);
        SCOPED_TRACE(testing::Message()
                     << "shown at " << shown_size().width() << " x " << shown_size().height());
        view_->horizontalScrollBar()->setValue(300);
        view_->verticalScrollBar()->setValue(200);
        const QPoint start(300, 200);
        QTest::mousePress(window, Qt::LeftButton, {}, in_frame(start));
        QTest::mouseMove(window, in_frame(start - QPoint(150, 100)));
        QTest::mouseRelease(window, Qt::LeftButton, {}, in_frame(start - QPoint(150, 100)));
        EXPECT_EQ(scrolled(), QPoint(450, 300)) << "the drag";
        QTest::keyClick(view_, Qt::Key_Right);
        EXPECT_GT(scrolled().x(), 450) << "the arrow key";
        const int down = scrolled().y();
        turn_wheel(start, -120, Qt::NoModifier);
        EXPECT_GT(scrolled().y(), down) << "the wheel";
    }
}

// The zoom is the view's: a new drawing on the surface (cleared, then drawn) is shown at it.
TEST_F(Zoom, TheZoomStaysForANewDrawing) {
    give_surface(1001, 751);
    draw_noise(1001, 751);
    press(Qt::Key_Minus);
    press(Qt::Key_Minus);
    ASSERT_EQ(shown_size(), QSize(500, 375));
    draw_test_pattern(1001, 751);
    EXPECT_EQ(shown_size(), QSize(500, 375));
    expect_view_of(area_mean_scaled(surface_copy(), QSize(500, 375)));
}

} // namespace

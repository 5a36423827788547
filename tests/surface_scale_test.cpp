// The drawing window at the desktop's scale (QT_SCALE_FACTOR, set by the test's registration):
// every surface pixel is one pixel of the screen, however much the frame around it is scaled, the
// zoom counts the screen's pixels too, and the scroll bars reach exactly across the surface at
// that size.
#include "platform/frame/frame.h"
#include "platform/test_access.h"
#include "platform/window_services.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <QtMath>

namespace {

using namespace harness;

// A surface of odd size, so that its size in the widget's own units is never a whole number at
// 1.5 or 1.25.
constexpr int surface_width = 701;
constexpr int surface_height = 503;

qreal scale() {
    return platform::surface_widget()->devicePixelRatioF();
}

// One-pixel lines across and down every few pixels, and a diagonal, each in a colour of its own:
// a line shown two pixels wide, or a row shown twice, changes the picture.
void draw_lines() {
    run_on_program_thread([] {
        set_background_colour(rgb(0, 0, 0));
        clear_window(0);
        for (int y = 0; y < surface_height; y += 3) {
            set_pen_colour(rgb(255, y, 0));
            move_pen_to(0, static_cast<std::int16_t>(y));
            line_to(surface_width - 1, static_cast<std::int16_t>(y));
        }
        for (int x = 1; x < surface_width; x += 4) {
            set_pen_colour(rgb(0, x % 256, 255));
            move_pen_to(static_cast<std::int16_t>(x), 0);
            line_to(static_cast<std::int16_t>(x), surface_height - 1);
        }
        set_pen_colour(rgb(255, 255, 255));
        move_pen_to(0, 0);
        line_to(surface_height - 1, surface_height - 1);
    });
    platform::flush_surface_changes();
}

QScrollArea* drawing_scroll_area() {
    return qobject_cast<QScrollArea*>(platform::drawing_window_widget());
}

class SurfaceScaleTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        open_program_frame();
        open_drawing_window(surface_width, surface_height);
        draw_lines();
        process_events_for(50);
    }
};

TEST_F(SurfaceScaleTest, TheDesktopIsScaledAsTheTestAsks) {
    const qreal asked = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    EXPECT_DOUBLE_EQ(scale(), asked);
    EXPECT_DOUBLE_EQ(platform::frame()->devicePixelRatioF(), asked) << "the frame scales too";
}

// The widget covers the surface in the screen's pixels: its size in its own units, times the
// scale, is the surface's size, rounded up to a whole unit.
TEST_F(SurfaceScaleTest, TheWidgetIsTheSurfaceAtOnePixelEach) {
    const QWidget* widget = platform::surface_widget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->width(), qCeil(surface_width / scale()));
    EXPECT_EQ(widget->height(), qCeil(surface_height / scale()));
}

// What the widget paints, in the screen's own pixels, is the surface pixel for pixel; the part of
// a unit past the surface's edge is black.
TEST_F(SurfaceScaleTest, EverySurfacePixelIsOnePixelOfTheScreen) {
    QWidget* widget = platform::surface_widget();
    ASSERT_NE(widget, nullptr);
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GE(shown.width(), surface_width);
    ASSERT_GE(shown.height(), surface_height);
    const QImage surface = surface_copy();
    int wrong = 0;
    QPoint first_wrong(-1, -1);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const bool inside = x < surface_width && y < surface_height;
            const QRgb expected = inside ? surface.pixel(x, y) : qRgb(0, 0, 0);
            if (shown.pixel(x, y) == expected)
                continue;
            if (wrong++ == 0)
                first_wrong = QPoint(x, y);
        }
    }
    EXPECT_EQ(wrong, 0) << "first at (" << first_wrong.x() << ", " << first_wrong.y() << ") of "
                        << shown.width() << " x " << shown.height();
}

// A part drawn later is repainted where it lies on the screen: a line drawn into the middle of
// the picture shows at its own pixels and nowhere else.
TEST_F(SurfaceScaleTest, ALaterLineIsRepaintedAtItsOwnPixels) {
    run_on_program_thread([] {
        set_pen_colour(rgb(10, 200, 30));
        move_pen_to(100, 101);
        line_to(250, 101);
    });
    platform::flush_surface_changes();
    process_events_for(50);
    const QImage shown =
        platform::surface_widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage surface = surface_copy();
    for (int y = 95; y < 108; ++y) {
        for (int x = 90; x < 260; ++x)
            ASSERT_EQ(shown.pixel(x, y), surface.pixel(x, y)) << "at (" << x << ", " << y << ")";
    }
}

// What the widget paints, in the screen's own pixels, of the part of the zoomed surface from its
// top left corner.
QImage painted_part(QSize part) {
    return platform::surface_widget()
        ->grab()
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(QRect(QPoint(0, 0), part));
}

// The zoom's steps are the screen's pixels too: at twice the size each surface pixel is a square of
// two by two screen pixels, and at half the size each screen pixel the mean of the two by two
// surface pixels under it; the widget takes the zoomed size in its own units.
TEST_F(SurfaceScaleTest, TheZoomCountsTheScreensPixels) {
    struct Step {
        Qt::Key key;
        QSize shown;
        QImage (*expected)(const QImage& surface, QSize shown);
    };
    const Step steps[] = {
        {Qt::Key_Plus,
         {2 * surface_width, 2 * surface_height},
         [](const QImage& surface, QSize) { return in_squares(surface, 2); }},
        {Qt::Key_Minus,
         {surface_width, surface_height},
         [](const QImage& surface, QSize) { return surface; }},
        {Qt::Key_Minus, {surface_width * 2 / 3, surface_height * 2 / 3}, area_mean_scaled},
        {Qt::Key_Minus, {surface_width / 2, surface_height / 2}, area_mean_scaled},
    };
    QWidget* widget = platform::surface_widget();
    ASSERT_NE(widget, nullptr);
    const QImage surface = surface_copy();
    for (const Step& step : steps) {
        QTest::keyClick(platform::frame(), step.key, Qt::ControlModifier);
        SCOPED_TRACE(testing::Message() << step.shown.width() << " x " << step.shown.height());
        EXPECT_EQ(widget->width(), qCeil(step.shown.width() / scale()));
        EXPECT_EQ(widget->height(), qCeil(step.shown.height() / scale()));
        const QImage expected = step.expected(surface, step.shown).copy(QRect(0, 0, 600, 400));
        EXPECT_EQ(picture_difference(painted_part(expected.size()), expected), "");
    }
    QTest::keyClick(platform::frame(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(widget->width(), qCeil(surface_width / scale()));
}

// The scroll bars reach across the surface at its size on the screen: at their ends the last
// column and row of the surface are just in view, not a scaled surface's.
TEST_F(SurfaceScaleTest, TheScrollBarsReachAcrossTheSurfaceAtItsSize) {
    QScrollArea* area = drawing_scroll_area();
    ASSERT_NE(area, nullptr);
    // A viewport smaller than the surface at any of the scales, so that both bars scroll.
    platform::frame()->showNormal();
    platform::frame()->resize(200, 160);
    process_events_for(50);
    const QWidget* viewport = area->viewport();
    ASSERT_LT(viewport->width(), qCeil(surface_width / scale()));
    EXPECT_EQ(area->horizontalScrollBar()->maximum(),
              qCeil(surface_width / scale()) - viewport->width());
    EXPECT_EQ(area->verticalScrollBar()->maximum(),
              qCeil(surface_height / scale()) - viewport->height());
}

} // namespace

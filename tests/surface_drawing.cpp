// How the tests of the window services draw on the surface and look at it.
#include "tests/surface_drawing.h"

#include "platform/test_access.h"
#include "tests/test_support.h"

#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace surface_drawing {

void configure(int width, int height) {
    // A failed ASSERT returns from this function only: the test is marked as failed, but the
    // caller carries on.
    ASSERT_TRUE(test_support::configure_surface(width, height));
}

void draw(const std::function<void()>& drawing) {
    test_support::run_on_program_thread(drawing);
}

void start_drawing(int width, int height) {
    configure(width, height);
    // The colour must equal pen, or pen_pixels would report every drawn pixel as wrong. It stays
    // set after this thread, so later draw calls need not set it again.
    draw([] { set_pen_colour(rgb(230, 140, 140)); });
}

Pixels pen_pixels(const QImage& image) {
    Pixels found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A pixel of a third colour is reported without ending the scan, so the caller still
            // gets the full set.
            if (image.pixel(x, y) == pen)
                found.insert({x, y});
            else
                EXPECT_EQ(image.pixel(x, y), black) << "at " << x << ", " << y;
        }
    }
    return found;
}

Pixels draw_line(int width, int height, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                 std::int32_t y1, bool cleared) {
    start_drawing(width, height);
    draw([&] {
        if (cleared) {
            set_background_colour(rgb(0, 0, 0));
            clear_window(0);
        }
        move_pen_to(x0, y0);
        line_to(x1, y1);
    });
    return pen_pixels(test_support::surface_copy());
}

QRgb shown_at(int x, int y) {
    QWidget* widget = platform::surface_widget();
    QWidget* window = widget->window();
    // Grabs the whole top-level window, so the point is mapped from the widget to that window. The
    // mapped point indexes the picture directly, which fits a screen scale of 1.
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
    return shown.pixel(widget->mapTo(window, QPoint(x, y)));
}

} // namespace surface_drawing

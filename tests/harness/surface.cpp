// The frame, its drawing window and the surface, as the tests open and read them.
#include "tests/harness/surface.h"

#include "platform/frame/frame.h"
#include "platform/process/runtime.h"
#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_view.h"
#include "platform/test_access.h"
#include "tests/harness/area_mean.h"
#include "tests/harness/threads.h"

#include <QApplication>
#include <QColor>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

#include <cstdint>

namespace harness {

namespace {

// Both sides are narrowed to 16 bits on the way, so a width or height has to stay within 32767 to
// arrive as given.
bool configure_surface(int width, int height) {
    constexpr std::int32_t eight_by_twelve = 0x0008000C;
    return configure_window(WindowConfiguration{static_cast<std::int16_t>(width),
                                                static_cast<std::int16_t>(height),
                                                -1,
                                                -1,
                                                -1,
                                                eight_by_twelve,
                                                {}});
}

} // namespace

// May be called repeatedly in one process: the static flag lets the menu hook run once, before the
// first frame is created, and a frame that is already visible is not shown again.
void open_program_frame() {
    static bool menus_appended = false;
    if (!menus_appended) {
        menu_setup_hook();
        menus_appended = true;
    }
    platform::create_frame();
    if (!platform::frame()->isVisible())
        platform::show_frame();
}

void open_drawing_window(int width, int height) {
    platform::create_frame();
    if (!platform::frame()->isVisible())
        platform::show_frame();
    open_graphics_window(10, u"user", u"Drawing window");
    // Window 10 has to be open by now, since its state is set through the same number.
    set_window_state(10, WindowState{window_state_maximised, 0, 0, 0, 0});
    configure_surface(width, height);
}

// A failed ASSERT returns from this function alone, so the caller carries on after a failure
// unless it checks for one itself.
void give_surface(int width, int height) {
    ASSERT_TRUE(configure_surface(width, height));
    const platform::SurfaceReadLock lock;
    ASSERT_EQ(platform::surface_size(lock), QSize(width, height));
}

// The lock is released only after the returned image has been built, so the copy is made wholly
// under it.
QImage surface_copy() {
    const platform::SurfaceReadLock lock;
    return platform::copy_surface(lock);
}

QRgb surface_pixel(int x, int y) {
    const platform::SurfaceReadLock lock;
    const QImage pixel = platform::copy_surface(lock, QRect(x, y, 1, 1));
    // A null copy gives 0, whose alpha is 0. It can therefore never equal a colour from
    // model_pixel or value_pixel, which both set the alpha to 255.
    return pixel.isNull() ? 0 : pixel.pixel(0, 0);
}

// Reads the screen rather than the surface, so the window must be showing. The whole top-level
// window is grabbed, hence the mapping from the widget's coordinates to the window's.
QRgb shown_at(int x, int y) {
    QWidget* widget = platform::surface_widget();
    QWidget* window = widget->window();
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
    return shown.pixel(widget->mapTo(window, QPoint(x, y)));
}

QImage shown_on_screen(QWidget* window) {
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage shown_in_drawing_window() {
    auto* scroll_area = qobject_cast<QScrollArea*>(platform::drawing_window_widget());
    QWidget* viewport = scroll_area->viewport();
    QWidget* window = viewport->window();
    const qreal ratio = window->devicePixelRatioF();
    const QImage shown = shown_on_screen(window);
    const QRect in_window(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
    // Widget geometry is in device-independent units but the grab is in device pixels. At a ratio
    // of 1.5, a viewport of 640 by 480 at (10, 40) is cut out as 960 by 720 at (15, 60).
    return shown.copy(QRectF(in_window.x() * ratio, in_window.y() * ratio,
                             in_window.width() * ratio, in_window.height() * ratio)
                          .toRect());
}

QImage area_mean_scaled(const QImage& picture, QSize size) {
    QImage scaled(size, QImage::Format_RGB32);
    const auto source_at = [&](std::int32_t x, std::int32_t y) {
        return static_cast<std::uint32_t>(picture.pixel(x, y));
    };
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = area_mean_pixel(source_at, picture.width(), picture.height(), size.width(),
                                     size.height(), x, y);
    }
    return scaled;
}

QImage in_squares(const QImage& picture, int side) {
    QImage squares(picture.size() * side, QImage::Format_RGB32);
    for (int y = 0; y < squares.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(squares.scanLine(y));
        // Integer division repeats each source pixel: with a side of 3, columns 6 to 8 all read
        // source column 2. The side must be at least 1.
        for (int x = 0; x < squares.width(); ++x)
            row[x] = picture.pixel(x / side, y / side);
    }
    return squares;
}

QImage as_image(const Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x)
            row[x] = model_pixel(picture.at(x, y));
    }
    return image;
}

QRgb model_pixel(rgb_colour colour) {
    // The colour already has red in its high byte, as QRgb does, so only the alpha is added:
    // 0x12ab34 becomes 0xff12ab34.
    return 0xff000000u | colour;
}

QRgb value_pixel(colour_value colour) {
    // Here red is in the low byte, so the order is reversed: 0x332211 becomes 0xff112233.
    return qRgb(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

// Returns an empty text when the images match. Whole QRgb values are compared, alpha included,
// while the message names colours without alpha, so a difference in alpha alone shows two equal
// names.
std::string picture_difference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size())
        return "the sizes differ";
    long long count = 0;
    std::string first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) == expected.pixel(x, y))
                continue;
            // Only the first difference, in row order from the top, is put into words; later ones
            // just add to the count.
            if (count++ == 0)
                first = "the first at (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                        QColor(actual.pixel(x, y)).name().toStdString() + ", not " +
                        QColor(expected.pixel(x, y)).name().toStdString();
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ, " + first;
}

// Runs once before the suite's first test, so its tests share one frame and surface, and a size
// set by one test remains for the next.
void ProgramFrameTest::SetUpTestSuite() {
    open_program_frame();
    open_drawing_window(640, 480);
}

QApplication& start_frame_with_surface(int& argc, char** argv, int width, int height) {
    prepare_environment();
    // Widgets need an existing application, so this comes before the frame and window are opened.
    // QApplication requires argc and argv to outlive it, so the caller must keep both.
    QApplication& application = platform::create_application(argc, argv);
    open_program_frame();
    open_drawing_window(width, height);
    return application;
}

} // namespace harness

// The full-screen view on a screen of 1600 x 1000 pixels (the offscreen platform's screen that
// the test's registration configures) at the desktop's scale, QT_SCALE_FACTOR or
// QT_SCREEN_SCALE_FACTORS: at 1.5 the screen is 1066.67 x 666.67 units, which the scale does not
// divide into whole units, and still each of its pixels shows exactly what it shows at scale 1,
// the mean of the surface pixels under it.
#include "platform/surface/full_screen_view.h"
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSizeF>
#include <QTest>
#include <QWidget>

#include <string>

namespace {

using namespace harness;

// The screen of the registration's configuration, in its own pixels.
const QSize screen_pixels(1600, 1000);

using FullScreenAtScale = ProgramFrameTest;

// The scale that the registration asks for, one way or the other.
qreal asked_scale() {
    const QString factor = qEnvironmentVariable("QT_SCALE_FACTOR");
    return (factor.isEmpty() ? qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS", QStringLiteral("1"))
                             : factor)
        .toDouble();
}

TEST_F(FullScreenAtScale, TheScreenIsTheOneTheTestAsksFor) {
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_DOUBLE_EQ(screen->devicePixelRatio(), asked_scale());
    // In units, the screen is its pixels divided by the scale, rounded.
    EXPECT_EQ(screen->geometry().size(), (QSizeF(screen_pixels) / asked_scale()).toSize());
}

TEST_F(FullScreenAtScale, EachScreenPixelShowsTheMeanOfTheSurfacePixelsItCovers) {
    struct SurfaceCase {
        const char* what;
        QSize size;
        void (*draw)(int, int);
    };
    const SurfaceCase cases[] = {
        {"the test pattern, enlarged", {641, 481}, draw_test_pattern},
        {"noise, reduced", {1601, 1203}, draw_noise},
    };
    for (const SurfaceCase& surface_case : cases) {
        SCOPED_TRACE(surface_case.what);
        give_surface(surface_case.size.width(), surface_case.size.height());
        surface_case.draw(surface_case.size.width(), surface_case.size.height());
        command_full_screen(0);
        QWidget* view = platform::full_screen_view();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        const QImage expected = area_mean_scaled(surface_copy(), screen_pixels);
        // What the screen shows of the view, as far as it is read back, is that picture.
        std::string difference = "nothing shown";
        EXPECT_TRUE(wait_until(
            [&] {
                const QImage shown = shown_on_screen(view);
                // The offscreen platform reads back at least the part as large as the screen in
                // units.
                if (shown.width() * 3 < screen_pixels.width() * 2 ||
                    shown.height() * 3 < screen_pixels.height() * 2)
                    return false;
                difference = picture_difference(shown, expected.copy(shown.rect()));
                return difference.empty();
            },
            3000))
            << difference;
        command_full_screen(0);
        ASSERT_TRUE(wait_until([] { return platform::full_screen_view() == nullptr; }, 3000));
    }
}

} // namespace

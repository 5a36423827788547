// The renderer on the real surface: its lines, colours and palette as pixels, the stop between
// edges, the completion box and the idle menus afterwards. Each drawing runs on a program thread
// while this thread, the window thread, serves events and closes the box.
#include "app/menu_bar.h"
#include "app/program_state.h"
#include "engine/fold_sequence.h"
#include "engine/renderer.h"
#include "platform/frame/frame.h"
#include "platform/process/runtime.h"
#include "platform/surface/surface_view.h"
#include "platform/test_access.h"
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/surface.h"
#include "tests/harness/test_frame.h"
#include "tests/harness/texts.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using namespace harness;

// The colours of the drawings, as the model has them.
const QRgb grey = model_pixel(background_colour(Dragon{}));
const QRgb white = model_pixel(background_colour(Dragon{.multicolour = true}));
const QRgb dark_green = model_pixel(single_colour(2));
const QRgb pink = model_pixel(single_colour(3));

struct Drawing {
    std::vector<std::uint8_t> codes;
    std::int32_t start_x = 0, start_y = 0;
    std::int32_t length = 1;
    bool alternating = false;
    bool multicoloured = false;
    std::int32_t colour = 2;
    bool request_raised = true;
};

// What a drawing showed: its boxes, and whether "Новый" was enabled while each of them was up.
struct Shown {
    Boxes boxes;
    std::vector<bool> new_item_enabled;
};

// Sets the program state as a build leaves it and runs draw_dragon on a program thread, with the
// menus in their drawing state as "Построить" leaves them. What the window thread is to do while
// the renderer draws, if anything, starts as soon as the drawing does.
Shown draw(const Drawing& drawing, const std::function<void()>& meanwhile = nullptr) {
    std::copy(drawing.codes.begin(), drawing.codes.end(), turn_table + 1);
    range_last = static_cast<std::int32_t>(drawing.codes.size());
    (drawing.alternating ? start_x_alternating : start_x_one_way) = drawing.start_x;
    (drawing.alternating ? start_y_alternating : start_y_one_way) = drawing.start_y;
    // The other mode's start lies far away, so that taking the wrong one shows.
    (drawing.alternating ? start_x_one_way : start_x_alternating) = 5;
    (drawing.alternating ? start_y_one_way : start_y_alternating) = 470;
    edge_length = drawing.length;
    alternating_turns = drawing.alternating;
    multicolour = drawing.multicoloured;
    colour_choice = drawing.colour;
    set_drawing_menu_state();
    draw_request.store(drawing.request_raised ? 1 : 0, std::memory_order_release);
    Shown shown;
    shown.boxes = boxes_shown_by(
        [&] {
            if (meanwhile)
                QTimer::singleShot(0, QCoreApplication::instance(), meanwhile);
            run_renderer(draw_dragon);
        },
        [&](QWidget*) { shown.new_item_enabled.push_back(menu_item(1, 1)->isEnabled()); });
    return shown;
}

struct Segment {
    int x0, y0, x1, y1; // horizontal or vertical, both ends included
};

// The expected picture: the background and axis-parallel segments, cut to the image.
QImage picture(QSize size, QRgb background, QRgb pen, const std::vector<Segment>& segments) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    for (const Segment& s : segments) {
        for (int y = std::min(s.y0, s.y1); y <= std::max(s.y0, s.y1); ++y) {
            for (int x = std::min(s.x0, s.x1); x <= std::max(s.x0, s.x1); ++x) {
                if (image.rect().contains(x, y))
                    image.setPixel(x, y, pen);
            }
        }
    }
    return image;
}

void expect_idle_menus() {
    EXPECT_EQ(draw_request.load(), 0);
    EXPECT_TRUE(menu_item(1, 1)->isEnabled());
    EXPECT_FALSE(menu_item(1, 2)->isEnabled());
    EXPECT_TRUE(menu_item(1, 6)->isEnabled());
    EXPECT_TRUE(menu_item(1, 7)->isEnabled());
}

void expect_one_completion_box(const Shown& shown) {
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0].text, qt_text(u"Новый Дракон построен"));
    EXPECT_EQ(shown.boxes[0].title, QStringLiteral("KSORTA"));
    EXPECT_EQ(shown.boxes[0].buttons, 1);
    EXPECT_EQ(shown.boxes[0].icon, QMessageBox::NoIcon);
    // The menu keeps its drawing state until the box is closed.
    EXPECT_FALSE(shown.new_item_enabled[0]);
}

class RendererTest : public ProgramFrameTest {
protected:
    void SetUp() override { give_surface(640, 480); }
};

TEST_F(RendererTest, DrawsTheOneWayDragonOfOrderOne) {
    Drawing drawing;
    drawing.codes = {4, 1};
    drawing.start_x = 350;
    drawing.start_y = 350;
    const auto seen = draw(drawing);
    const QImage expected =
        picture({640, 480}, grey, dark_green, {{350, 350, 350, 349}, {350, 349, 349, 349}});
    EXPECT_EQ(picture_difference(surface_copy(), expected), "");
    expect_one_completion_box(seen);
    expect_idle_menus();
}

TEST_F(RendererTest, DrawsTheAlternatingDragonOfOrderTwo) {
    Drawing drawing;
    drawing.codes = {3, 2, 3, 4};
    drawing.start_x = 60;
    drawing.start_y = 60;
    drawing.length = 10;
    drawing.alternating = true;
    const auto seen = draw(drawing);
    const QImage expected =
        picture({640, 480}, grey, dark_green,
                {{60, 60, 70, 60}, {70, 60, 70, 70}, {70, 70, 80, 70}, {80, 70, 80, 60}});
    EXPECT_EQ(picture_difference(surface_copy(), expected), "");
    expect_one_completion_box(seen);
    expect_idle_menus();
}

TEST_F(RendererTest, DrawsEachSingleColourOnGrey) {
    for (int choice = 1; choice <= 4; ++choice) {
        SCOPED_TRACE(testing::Message() << "colour " << choice);
        Drawing drawing;
        drawing.codes = {3, 2};
        drawing.start_x = 100;
        drawing.start_y = 100;
        drawing.length = 5;
        drawing.colour = choice;
        draw(drawing);
        const QImage expected = picture({640, 480}, grey, model_pixel(single_colour(choice)),
                                        {{100, 100, 105, 100}, {105, 100, 105, 105}});
        EXPECT_EQ(picture_difference(surface_copy(), expected), "");
    }
}

// The colour of edge k of a multicoloured drawing, as the model has it.
QRgb edge_pixel(long long k) {
    return model_pixel(gradient_colour(k));
}

TEST_F(RendererTest, DrawsEdgeAfterEdgeThroughThePaletteOnWhite) {
    // 800 edges to the right along row 1: pixel k - 1 keeps the colour of edge k.
    give_surface(1000, 4);
    Drawing drawing;
    drawing.codes.assign(800, 3);
    drawing.start_x = 0;
    drawing.start_y = 1;
    drawing.multicoloured = true;
    const auto seen = draw(drawing);
    const QImage image = surface_copy();
    struct Named {
        int edge;
        QRgb colour;
    };
    const Named named[] = {
        {1, qRgb(1, 0, 0)},   {255, qRgb(255, 0, 0)}, {256, qRgb(0, 0, 0)}, {257, qRgb(0, 2, 0)},
        {512, qRgb(0, 0, 1)}, {767, qRgb(0, 0, 0)},   {768, qRgb(0, 0, 1)}, {769, qRgb(1, 0, 0)},
    };
    for (const Named& edge : named)
        EXPECT_EQ(image.pixel(edge.edge - 1, 1), edge.colour) << "edge " << edge.edge;
    for (int edge = 1; edge <= 800; ++edge)
        EXPECT_EQ(image.pixel(edge - 1, 1), edge_pixel(edge)) << edge;
    // The last edge's end, then the white background.
    EXPECT_EQ(image.pixel(800, 1), edge_pixel(800));
    for (int x = 801; x < 1000; ++x)
        EXPECT_EQ(image.pixel(x, 1), white) << x;
    for (int x = 0; x < 1000; ++x) {
        EXPECT_EQ(image.pixel(x, 0), white) << x;
        EXPECT_EQ(image.pixel(x, 2), white) << x;
    }
    for (int entry = 1; entry <= palette_length; ++entry)
        EXPECT_EQ(value_pixel(palette[entry]), edge_pixel(entry)) << "entry " << entry;
    expect_one_completion_box(seen);
}

TEST_F(RendererTest, StopsAfterTheFirstEdgeWithoutTheBox) {
    Drawing drawing;
    drawing.codes = {3, 2, 3, 4};
    drawing.start_x = 60;
    drawing.start_y = 60;
    drawing.length = 10;
    drawing.request_raised = false; // lowered before the first look
    const auto seen = draw(drawing);
    const QImage expected = picture({640, 480}, grey, dark_green, {{60, 60, 70, 60}});
    EXPECT_EQ(picture_difference(surface_copy(), expected), "");
    EXPECT_EQ(seen.boxes, Boxes{});
    expect_idle_menus();
}

// A serpentine over the whole surface in edges of one pixel from (0, 0): right along row 0, two
// edges down, left along row 2, and so on. Every edge paints exactly one pixel that no edge before
// it painted, so the pixels of a picture count the edges drawn, wherever the drawing stopped.
std::vector<std::uint8_t> serpentine(int width, int height) {
    std::vector<std::uint8_t> codes;
    for (int row = 0; row < height - 1; row += 2) {
        codes.insert(codes.end(), static_cast<std::size_t>(width - 1), row % 4 == 0 ? 3 : 1);
        if (row + 3 < height)
            codes.insert(codes.end(), 2, 2);
    }
    return codes;
}

// The first edges of the codes walked from (0, 0), each edge in its colour and both its ends
// included, as the renderer draws them.
QImage walked(QSize size, QRgb background, const std::vector<std::uint8_t>& codes, long long edges,
              const std::function<QRgb(long long)>& colour_of_edge) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    int x = 0, y = 0;
    for (long long edge = 1; edge <= edges; ++edge) {
        const std::uint8_t code = codes[static_cast<std::size_t>(edge - 1)];
        const int end_x = x + (code == 3 ? 1 : code == 1 ? -1 : 0);
        const int end_y = y + (code == 2 ? 1 : code == 4 ? -1 : 0);
        image.setPixel(x, y, colour_of_edge(edge));
        image.setPixel(end_x, end_y, colour_of_edge(edge));
        x = end_x;
        y = end_y;
    }
    return image;
}

long long painted_pixels(const QImage& image, QRgb background) {
    long long painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        painted += image.width() - std::count(row, row + image.width(), background);
    }
    return painted;
}

constexpr QRgb black = qRgb(0, 0, 0);

// For the window thread while the renderer draws: takes the surface again and again until the
// pixel shows a colour that neither the black surface before the drawing nor the cleared one has.
// Then, still with the surface, it lowers the request and returns how many edges the surface
// shows. The renderer releases the surface only after a line, and waits for it before its next
// drawing call, so it stands between two edges all that time, whatever the speed of the machine.
long long stop_once_drawn(QPoint pixel, QRgb background) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const platform::SurfaceReadLock lock;
        const QRgb shown = platform::copy_surface(lock, QRect(pixel, QSize(1, 1))).pixel(0, 0);
        const bool drawn = shown != black && shown != background;
        if (drawn || waited.hasExpired(60000)) {
            EXPECT_TRUE(drawn) << "the drawing did not get there";
            draw_request.store(0, std::memory_order_release);
            return painted_pixels(platform::copy_surface(lock), background) - 1;
        }
    }
}

TEST_F(RendererTest, StopsBetweenTwoEdgesInEitherColourScheme) {
    const QSize size(3200, 2400);
    const std::vector<std::uint8_t> codes = serpentine(size.width(), size.height());
    constexpr int chosen_edge = 1000; // ends at (1000, 0)
    for (const bool multicoloured : {false, true}) {
        SCOPED_TRACE(multicoloured ? "multicoloured" : "single colour");
        give_surface(size.width(), size.height()); // black again
        const QRgb background = multicoloured ? white : grey;
        const auto colour_of_edge = [multicoloured](long long edge) {
            return multicoloured ? edge_pixel(edge) : dark_green;
        };
        Drawing drawing;
        drawing.codes = codes;
        drawing.multicoloured = multicoloured;
        long long seen = 0;
        const auto boxes = draw(drawing, [&] {
            seen = stop_once_drawn({chosen_edge, 0}, background);
        });

        // What the renderer drew is the serpentine up to the edge after the ones the surface
        // showed at the stop, or up to those; never further, never the whole of it.
        const QImage drawn_picture = surface_copy();
        const long long drawn = painted_pixels(drawn_picture, background) - 1;
        EXPECT_GE(seen, chosen_edge);
        EXPECT_TRUE(drawn == seen || drawn == seen + 1)
            << drawn << " edges drawn, " << seen << " shown at the stop";
        EXPECT_LT(drawn, static_cast<long long>(codes.size()));
        EXPECT_EQ(picture_difference(drawn_picture,
                                     walked(size, background, codes, drawn, colour_of_edge)),
                  "");
        EXPECT_EQ(boxes.boxes, Boxes{}) << "a stopped drawing was announced";
        expect_idle_menus();
    }
}

TEST_F(RendererTest, ShowsTheBoxOnceForEachFinishedDrawingAndClearsTheLastPicture) {
    Drawing first;
    first.codes = {4, 4, 4};
    first.start_x = 500;
    first.start_y = 400;
    first.length = 20;
    first.colour = 3;
    expect_one_completion_box(draw(first));

    Drawing second;
    second.codes = {1, 1};
    second.start_x = 100;
    second.start_y = 50;
    second.length = 7;
    second.colour = 3;
    expect_one_completion_box(draw(second));
    const QImage expected = picture({640, 480}, grey, pink, {{100, 50, 86, 50}});
    EXPECT_EQ(picture_difference(surface_copy(), expected), "");
    expect_idle_menus();
}

TEST_F(RendererTest, ClipsEdgesBeyondTheSixteenBitRangeInsteadOfWrappingThem) {
    // 1400 edges of 25 to the right run to x = 35,600, past 32,767; then down and back. Wrapped
    // positions would throw an edge across the whole surface on both rows.
    Drawing drawing;
    drawing.codes.assign(1400, 3);
    drawing.codes.push_back(2);
    drawing.codes.insert(drawing.codes.end(), 1400, 1);
    drawing.start_x = 600;
    drawing.start_y = 100;
    drawing.length = 25;
    draw(drawing);
    const QImage expected =
        picture({640, 480}, grey, dark_green, {{600, 100, 639, 100}, {600, 125, 639, 125}});
    EXPECT_EQ(picture_difference(surface_copy(), expected), "");
}

TEST_F(RendererTest, DrawsALargeDragonWithLongEdgesWhereItsStepsPutThem) {
    // Order 21, edge 25, from preset 4's one-way start: most of it lies far outside the surface
    // and beyond the 16-bit range. The expected picture walks the same codes in wide integers.
    give_surface(2260, 1750);
    fold_count = 21;
    alternating_turns = 0;
    first_dir_one_way = 4;
    build_fold_sequence();
    ASSERT_EQ(range_last, 1 << 21);
    Drawing drawing;
    drawing.codes.assign(turn_table + 1, turn_table + 1 + range_last);
    drawing.start_x = 750;
    drawing.start_y = 350;
    drawing.length = 25;
    const auto seen = draw(drawing);
    std::vector<Segment> segments;
    long long x = 750, y = 350, far = 0;
    for (std::uint8_t code : drawing.codes) {
        const long long end_x = x + (code == 3 ? 25 : code == 1 ? -25 : 0);
        const long long end_y = y + (code == 2 ? 25 : code == 4 ? -25 : 0);
        far = std::max({far, std::abs(end_x), std::abs(end_y)});
        if (std::max(x, end_x) >= 0 && std::min(x, end_x) < 2260 && std::max(y, end_y) >= 0 &&
            std::min(y, end_y) < 1750)
            segments.push_back({int(x), int(y), int(end_x), int(end_y)});
        x = end_x;
        y = end_y;
    }
    ASSERT_GT(far, 32767) << "the dragon should leave the 16-bit range";
    const QImage expected = picture({2260, 1750}, grey, dark_green, segments);
    EXPECT_EQ(picture_difference(surface_copy(), expected), "");
    expect_one_completion_box(seen);
}

} // namespace

// The full-screen view's speed on the largest surface, 3200 x 2400, shown on a 1920 x 1080 screen
// (the offscreen platform's screen, set to that size by a configuration file of its own):
//   enter         from command_full_screen until the view has painted its first picture: the
//                 window, the scale of the whole surface by area and the paint; goal under 50 ms.
//   changed_part  from the repaint round that announces a change of the surface until the view
//                 has painted it again: the scale of the screen pixels that cover the change and
//                 their paint, for a few sizes of change.
//   scale/...     the scale alone, on plain blocks of pixels: the whole surface, and a part.
//   window_zoom/...  from a zoom of the drawing window's view ("Вид") until the window has
//                 painted the view at it: the whole surface (from one to one, the scale of the
//                 whole surface by area, as full screen has it, into the window's room), one to
//                 one (from the whole surface) and twice the size (from one to one); goal no
//                 longer than entering full screen.
// The surface holds a lattice of 1-pixel lines, every other row and column, as a dragon with
// edges of 2 pixels leaves it, drawn on a program thread as the program draws.
#include "platform/frame/drawing_scroll_area.h"
#include "platform/frame/frame.h"
#include "platform/process/runtime.h"
#include "platform/surface/area_scale.h"
#include "platform/surface/full_screen_view.h"
#include "platform/surface/surface_view.h"
#include "platform/test_access.h"
#include "platform/window_services.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int surface_width = 3200;
constexpr int surface_height = 2400;
constexpr int screen_width = 1920;
constexpr int screen_height = 1080;

using Clock = std::chrono::steady_clock;

// Notes every paint of the full-screen view, and of the drawing window's surface widget.
class PaintWatcher : public QObject {
public:
    int paints = 0;
    int window_paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched == platform::full_screen_view())
            ++paints;
        if (event->type() == QEvent::Paint && watched == platform::surface_widget())
            ++window_paints;
        return false;
    }
};

PaintWatcher* paint_watcher = nullptr;

// Serves events until the count of paints has grown past what it was.
void wait_for_paint(int paints_before, const int& paints = paint_watcher->paints) {
    while (paints <= paints_before)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    // The paint is done once the event that delivered it has been handled.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void draw_lattice() {
    harness::run_on_program_thread([] {
        set_background_colour(rgb(127, 127, 127));
        clear_window(0);
        set_pen_colour(rgb(0, 0, 120));
        for (int x = 0; x < surface_width; x += 2) {
            move_pen_to(x, 0);
            line_to(x, surface_height - 1);
        }
        for (int y = 0; y < surface_height; y += 2) {
            move_pen_to(0, y);
            line_to(surface_width - 1, y);
        }
    });
    platform::flush_surface_changes();
}

void close_full_screen() {
    if (platform::full_screen_view() != nullptr)
        command_full_screen(0);
    while (platform::full_screen_view() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QCoreApplication::processEvents();
}

void BM_enter(benchmark::State& state) {
    close_full_screen();
    for (auto _ : state) {
        const int paints = paint_watcher->paints;
        const auto start = Clock::now();
        command_full_screen(0);
        wait_for_paint(paints);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        close_full_screen();
    }
}

// A square of the given side, drawn line by line in a colour of its own each round.
void BM_changed_part(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    close_full_screen();
    command_full_screen(0);
    wait_for_paint(paint_watcher->paints);
    int round = 0;
    for (auto _ : state) {
        ++round;
        // The change waits for the round that is timed: this thread serves no events while the
        // program thread draws, so the repaint timer cannot take the change first. The drawing
        // needs nothing of this thread.
        std::thread program([side, round] {
            set_pen_colour(rgb(round * 37, 255 - round, 90));
            for (int y = 1000; y < 1000 + side; ++y) {
                move_pen_to(1500, y);
                line_to(1500 + side - 1, y);
            }
        });
        program.join();
        const int paints = paint_watcher->paints;
        const auto start = Clock::now();
        platform::flush_surface_changes();
        wait_for_paint(paints);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    close_full_screen();
}

// The zoom of the drawing window's view from the one before until the window has painted it.
void BM_window_zoom(benchmark::State& state, platform::ViewZoom from, platform::ViewZoom to) {
    close_full_screen();
    for (auto _ : state) {
        // The view at the zoom before, painted, and nothing left to do.
        platform::zoom_drawing_view(from);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const int paints = paint_watcher->window_paints;
        const auto start = Clock::now();
        platform::zoom_drawing_view(to);
        wait_for_paint(paints, paint_watcher->window_paints);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    platform::zoom_drawing_view(platform::ViewZoom::one_to_one);
}

// The scale alone, on plain blocks: the whole surface, or the screen pixels that cover a square
// of the given side (0: the whole).
void BM_scale(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    std::vector<std::uint32_t> source(std::size_t{surface_width} * surface_height, 0xff7f7f7fu);
    for (int y = 0; y < surface_height; ++y) {
        for (int x = 0; x < surface_width; ++x) {
            if (x % 2 == 0 || y % 2 == 0)
                source[std::size_t(y) * surface_width + x] = 0xff000078u;
        }
    }
    std::vector<std::uint32_t> target(std::size_t{screen_width} * screen_height);
    platform::AreaScale scale(surface_width, surface_height, screen_width, screen_height);
    const platform::Area part =
        side == 0 ? platform::Area{0, 0, screen_width - 1, screen_height - 1}
                  : scale.target_area_of({1500, 1000, 1500 + side - 1, 1000 + side - 1});
    for (auto _ : state) {
        scale.scale(source.data(), surface_width, target.data(), screen_width, part);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform's screen, 1920 x 1080, from a configuration file; another platform
    // only when one is asked for.
    QTemporaryDir configuration_folder;
    const QString configuration = configuration_folder.filePath(QStringLiteral("screen.json"));
    {
        QFile file(configuration);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920,
                      "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configuration));
    QApplication& application =
        harness::start_frame_with_surface(argc, argv, surface_width, surface_height);
    paint_watcher = new PaintWatcher;
    application.installEventFilter(paint_watcher);
    draw_lattice();

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("full_screen/enter", BM_enter)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const int side : {1, 64, 512})
        benchmark::RegisterBenchmark("full_screen/changed_part", BM_changed_part)
            ->Arg(side)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    for (const int side : {0, 64})
        benchmark::RegisterBenchmark("scale", BM_scale)->Arg(side)->Unit(benchmark::kMillisecond);
    using platform::ViewZoom;
    const struct {
        const char* name;
        ViewZoom from, to;
    } zooms[] = {{"window_zoom/whole_surface", ViewZoom::one_to_one, ViewZoom::whole_surface},
                 {"window_zoom/one_to_one", ViewZoom::whole_surface, ViewZoom::one_to_one},
                 {"window_zoom/larger", ViewZoom::one_to_one, ViewZoom::larger}};
    for (const auto& zoom : zooms)
        benchmark::RegisterBenchmark(zoom.name, BM_window_zoom, zoom.from, zoom.to)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::exit_process();
}

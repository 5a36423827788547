// The renderer's speed: draw_dragon of the one-way order-23 dragon (8,388,608 edges of length 1)
// on a 3200 x 2400 surface, run as the program runs it, against a bare loop that clears a QImage
// of that size and writes the same pixels straight into it: both ends of every edge, as a line
// includes them. For reference, a loop that writes each pixel of the curve only once.
//
// draw_dragon runs on a program thread of its own while this thread, the window thread, serves
// its events (repaint timer included), as in the program, through the test harness. So do the
// bare loops: on a shared machine a loop on a thread just started, as each drawing is, can take
// longer than the same loop on this thread, and the comparison should not count that against
// the renderer.
// The bare loop on this thread stays for reference. A finished drawing ends with the completion
// box, which waits for the user; the window thread closes it as soon as it is shown. Each drawing
// is timed from the call of draw_dragon
//   until the renderer asks for the box: clear, colours, every edge with its stop check and the
//            surface lock. This is the benchmark's time, the one that compares with the bare loop;
//   to_box   until the box is shown, which adds the window thread building it;
//   whole    until draw_dragon returns, box and idle menus included.
// The last two are counters, averaged over the same drawings.
#include "app/menu_bar.h"
#include "app/program_state.h"
#include "engine/fold_sequence.h"
#include "engine/renderer.h"
#include "platform/frame/frame.h"
#include "platform/process/runtime.h"
#include "platform/window_services.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

constexpr int surface_width = 3200;
constexpr int surface_height = 2400;
constexpr std::int32_t order = 23;

using Clock = std::chrono::steady_clock;

// Notes when the renderer asked the window thread for the completion box and when the box is
// shown, and closes it right away. The box is built and shown within the call that brings it to
// the window thread, so the last call delivered before the box is shown is the one that asked.
class BoxCloser : public QObject {
public:
    Clock::time_point asked_at;
    Clock::time_point shown_at;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
            last_call_at_ = Clock::now();
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box != nullptr && event->type() == QEvent::Show) {
            shown_at = Clock::now();
            asked_at = last_call_at_;
            QTimer::singleShot(0, box, [box] { box->accept(); });
        }
        return false;
    }

private:
    Clock::time_point last_call_at_;
};

BoxCloser* box_closer = nullptr;

// Moves (x, y) one pixel in the heading of a direction code: 1 left, 2 down, 3 right, 4 up.
template <typename Coordinate>
inline void step_along(std::uint8_t code, Coordinate& x, Coordinate& y) {
    switch (code) {
    case 1:
        --x;
        break;
    case 2:
        ++y;
        break;
    case 3:
        ++x;
        break;
    case 4:
        --y;
        break;
    }
}

// The one-way dragon of order 23, its start point chosen so that the whole curve lies on the
// surface as far as it fits, centred.
void prepare_sequence() {
    fold_count = order;
    alternating_turns = 0;
    first_dir_one_way = 4;
    build_fold_sequence();
    std::int64_t x = 0, y = 0, left = 0, right = 0, top = 0, bottom = 0;
    for (std::int32_t k = 1; k <= range_last; ++k) {
        step_along(turn_table[k], x, y);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    start_x_one_way = static_cast<std::int32_t>((surface_width - (right - left)) / 2 - left);
    start_y_one_way = static_cast<std::int32_t>((surface_height - (bottom - top)) / 2 - top);
    edge_length = 1;
    colour_choice = 2;
}

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

using harness::run_on_program_thread;

struct DrawingTimes {
    double drawn, to_box, whole; // in seconds
};

DrawingTimes run_draw_dragon() {
    Clock::time_point started;
    Clock::time_point returned;
    draw_request.store(1, std::memory_order_release);
    run_on_program_thread([&] {
        started = Clock::now();
        draw_dragon();
        returned = Clock::now();
    });
    return {seconds_between(started, box_closer->asked_at),
            seconds_between(started, box_closer->shown_at), seconds_between(started, returned)};
}

// The benchmark's time is the drawing's; the other two moments of the same drawings are counters.
void BM_draw_dragon(benchmark::State& state, bool multicoloured) {
    multicolour = multicoloured ? 1 : 0;
    double to_box_ms = 0;
    double whole_ms = 0;
    for (auto _ : state) {
        const DrawingTimes times = run_draw_dragon();
        state.SetIterationTime(times.drawn);
        to_box_ms += times.to_box * 1e3;
        whole_ms += times.whole * 1e3;
    }
    state.SetItemsProcessed(state.iterations() * range_last);
    state.counters["to_box_ms"] = benchmark::Counter(to_box_ms, benchmark::Counter::kAvgIterations);
    state.counters["whole_ms"] = benchmark::Counter(whole_ms, benchmark::Counter::kAvgIterations);
}

// The bare loops write straight into a QImage of the surface's size, after the same clear.
class BareImage {
public:
    BareImage() : image_(surface_width, surface_height, QImage::Format_RGB32) {}

    void clear() { image_.fill(0xff7f7f7fu); }

    void plot(std::int32_t x, std::int32_t y) {
        if (static_cast<std::uint32_t>(x) < surface_width &&
            static_cast<std::uint32_t>(y) < surface_height)
            pixels_[y * stride_ + x] = 0xff006400;
    }

    void done() {
        benchmark::DoNotOptimize(pixels_);
        benchmark::ClobberMemory();
    }

private:
    QImage image_;
    std::uint32_t* pixels_ = reinterpret_cast<std::uint32_t*>(image_.bits());
    std::ptrdiff_t stride_ = image_.bytesPerLine() / 4;
};

// The same pixels as draw_dragon writes, by the simplest loop there is: clear, then for every
// edge its line of one pixel, both ends included, clipped.
void write_both_ends(BareImage& image) {
    image.clear();
    std::int32_t x = start_x_one_way;
    std::int32_t y = start_y_one_way;
    for (std::int32_t k = 1; k <= range_last; ++k) {
        std::int32_t end_x = x;
        std::int32_t end_y = y;
        step_along(turn_table[k], end_x, end_y);
        image.plot(x, y);
        image.plot(end_x, end_y);
        x = end_x;
        y = end_y;
    }
    image.done();
}

// Each pixel of the curve only once: clear, then the start point and the end of every edge.
void write_each_pixel_once(BareImage& image) {
    image.clear();
    std::int32_t x = start_x_one_way;
    std::int32_t y = start_y_one_way;
    image.plot(x, y);
    for (std::int32_t k = 1; k <= range_last; ++k) {
        step_along(turn_table[k], x, y);
        image.plot(x, y);
    }
    image.done();
}

void BM_bare_loop(benchmark::State& state, void (*write)(BareImage&), bool on_program_thread) {
    BareImage image;
    for (auto _ : state) {
        double seconds = 0;
        const auto timed_write = [&] {
            const Clock::time_point started = Clock::now();
            write(image);
            seconds = seconds_between(started, Clock::now());
        };
        if (on_program_thread)
            run_on_program_thread(timed_write);
        else
            timed_write();
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * range_last);
}

void register_benchmarks() {
    const struct {
        const char* name;
        void (*write)(BareImage&);
        bool on_program_thread;
    } bare_loops[] = {
        {"bare_loop", write_both_ends, true},
        {"bare_loop/each_pixel_once", write_each_pixel_once, true},
        {"bare_loop/on_window_thread", write_both_ends, false},
    };
    for (const auto& bare : bare_loops)
        benchmark::RegisterBenchmark(bare.name, BM_bare_loop, bare.write, bare.on_program_thread)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    for (const bool multicoloured : {false, true}) {
        const std::string name =
            std::string("draw_dragon/") + (multicoloured ? "multicoloured" : "single");
        benchmark::RegisterBenchmark(name.c_str(), BM_draw_dragon, multicoloured)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication& application =
        harness::start_frame_with_surface(argc, argv, surface_width, surface_height);
    box_closer = new BoxCloser;
    application.installEventFilter(box_closer);
    prepare_sequence();

    benchmark::Initialize(&argc, argv);
    register_benchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::exit_process();
}

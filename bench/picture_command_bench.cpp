// dragon --render as a script meets it: whole processes, from the start of the process until it
// has ended, with its file written. Preset 5 (3200 x 2400), one way, edge 1, green unless said:
//   dragon_render/bmp/order_23            the 8,388,608 edges into a BMP
//   dragon_render/png/order_23            the same into a PNG
//   dragon_render/svg/order_23            the same into an SVG
//   dragon_render/bmp/order_23_gradient   the same in the 768-colour gradient, into a BMP
//   dragon_render/png/order_23_gradient   ... into a PNG
//   dragon_render/svg/order_23_gradient   ... into an SVG
//   dragon_render/svg/order_20_gradient   1,048,576 edges of the gradient into an SVG
//   dragon_render/png/fitted_3840x2160    order 20 in the gradient fitted on a 3840 x 2160 PNG
//   dragon_render/png/size_16384x16384    order 23 in the gradient fitted on the largest PNG
//   dragon_render/bmp/order_1             two edges into a BMP: the floor of starting, clearing,
//                                         writing
//   dragon_render/svg/plotter_order_20    1,048,576 edges into an SVG for a plotter (--plotter)
//   dragon_render/svg/plotter_order_23    the 8,388,608 edges into an SVG for a plotter
//   dragon_render/svg/plotter_order_20_gradient  ... in the gradient: a path an edge
//   pil_script/bmp/order_23               bench/pil_dragon.py, the green dragon drawn with PIL's
//                                         ImageDraw.line over its polyline and saved as a BMP
//   numpy_script/bmp/order_23             bench/numpy_dragon.py, the same with numpy on every
//                                         edge at once, saved with PIL
// Each repetition is one process; the medians are what to compare, and the end of the run prints
// their ratios against the goals (run it with --benchmark_enable_random_interleaving=true, so
// that the machine's moods fall on all alike). Every benchmark also reports the largest peak
// memory of its processes (peak_MiB) and the size of its file (file_bytes), and each script's
// compares its picture with both of dragon's: a difference fails it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int dragon_repetitions = 15;
constexpr int large_repetitions = 3; // the gigabyte surface takes seconds
constexpr int script_repetitions = 3;

std::filesystem::path output_folder;

struct Finished {
    double seconds;
    long peak_kib;
    int status; // the exit status, or -1 when the process did not exit by itself
};

// Runs the command as a process of its own, its standard output to /dev/null, and waits for it.
Finished run_process(const std::vector<std::string>& command) {
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {0, 0, -1};
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    return {took.count(), usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::vector<std::string> dragon_command(const std::string& file, int order,
                                        const std::vector<std::string>& more = {}) {
    std::vector<std::string> command = {DRAGON_BINARY, "--render",           file, "--preset", "5",
                                        "--folds",     std::to_string(order)};
    command.insert(command.end(), more.begin(), more.end());
    return command;
}

std::vector<std::string> script_command(const char* script,
                                        const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {PIL_PYTHON, script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// Times the command, one process per iteration; false, with the benchmark failed, when one of
// them does not end with status 0.
bool time_processes(benchmark::State& state, const std::vector<std::string>& command) {
    long peak_kib = 0;
    for (auto _ : state) {
        const Finished finished = run_process(command);
        if (finished.status != 0) {
            state.SkipWithError(
                ("exit status " + std::to_string(finished.status) + " of " + command.front())
                    .c_str());
            return false;
        }
        state.SetIterationTime(finished.seconds);
        peak_kib = std::max(peak_kib, finished.peak_kib);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
    return true;
}

// One of dragon's pictures: its file's extension, fold count and further options.
struct DragonPicture {
    const char* name;
    const char* extension;
    int order;
    std::vector<std::string> options;
    int repetitions;
};

void dragon_render(benchmark::State& state, const DragonPicture* picture) {
    const std::string file =
        (output_folder / (std::string("dragon.") + picture->extension)).string();
    if (time_processes(state, dragon_command(file, picture->order, picture->options)))
        state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}

// A script that draws dragon's order-23 picture without it.
struct Script {
    const char* name;
    const char* path;
};

void draw_by_script(benchmark::State& state, const Script* script) {
    const std::string file = (output_folder / "script_order_23.bmp").string();
    if (!time_processes(state, script_command(script->path, {"23", file})))
        return;
    // The same picture as dragon's, in both of dragon's formats, as the PIL script compares them.
    for (const char* extension : {"bmp", "png"}) {
        const std::string dragon_file =
            (output_folder / (std::string("dragon_compared.") + extension)).string();
        if (run_process(dragon_command(dragon_file, 23)).status != 0 ||
            run_process(script_command(PIL_SCRIPT, {"--same", dragon_file, file})).status != 0) {
            state.SkipWithError((std::string("the picture of ") + script->name +
                                 " differs from dragon's " + extension)
                                    .c_str());
            return;
        }
    }
    state.counters["same_picture"] = 1;
}

// The console's report, and at the end the ratios of the medians against the goals.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // In colour on a terminal only, so that a report kept in a file reads plainly.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" ||
                run.error_occurred)
                continue;
            medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (const auto bytes = run.counters.find("file_bytes"); bytes != run.counters.end())
                file_bytes_[run.run_name.function_name] = bytes->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nMedians, %s:\n", "ms");
        for (const auto& [name, median] : medians_)
            std::printf("  %-28s %9.1f\n", name.c_str(), median);
        std::printf("Ratios of the medians:\n");
        ratio("pil_script/bmp/order_23", "dragon_render/bmp/order_23",
              "PIL script / dragon BMP, order 23", ">= 20");
        ratio("dragon_render/bmp/order_23", "dragon_render/bmp/order_1",
              "dragon BMP, order 23 / order 1", "<= 1.5");
        ratio("dragon_render/png/order_23", "dragon_render/bmp/order_23",
              "dragon PNG / dragon BMP, order 23", "none");
        ratio("dragon_render/png/order_23_gradient", "dragon_render/bmp/order_23_gradient",
              "dragon PNG / BMP, order 23, gradient", "<= 1.3");
        ratio("dragon_render/svg/order_23_gradient", "dragon_render/bmp/order_23_gradient",
              "dragon SVG / BMP, order 23, gradient", "<= 2");
        ratio("dragon_render/svg/order_23", "dragon_render/bmp/order_23",
              "dragon SVG / BMP, order 23", "<= 2");
        ratio("dragon_render/svg/plotter_order_23", "dragon_render/svg/order_23",
              "plotter SVG / SVG, order 23", "none");
        ratio("numpy_script/bmp/order_23", "dragon_render/bmp/order_23",
              "numpy script / dragon BMP, order 23", "none");
        std::printf("File sizes:\n");
        for (const auto& [name, bytes] : file_bytes_)
            std::printf("  %-36s %12.0f\n", name.c_str(), bytes);
        const auto png = file_bytes_.find("dragon_render/png/order_23_gradient");
        if (png != file_bytes_.end())
            std::printf("  %-36s %6.2f   (goal <= 1.10)\n", "gradient PNG / Qt's 729,639 bytes",
                        png->second / qt_png_bytes);
    }

private:
    void ratio(const std::string& over, const std::string& under, const char* what,
               const char* goal) const {
        const auto top = medians_.find(over);
        const auto bottom = medians_.find(under);
        if (top == medians_.end() || bottom == medians_.end() || bottom->second <= 0)
            return;
        std::printf("  %-36s %6.2f   (goal %s)\n", what, top->second / bottom->second, goal);
    }

    // The PNG that Qt's writer made of the order-23 gradient, before our own encoder.
    static constexpr double qt_png_bytes = 729639;

    std::map<std::string, double> medians_;
    std::map<std::string, double> file_bytes_;
};

const std::vector<std::string> gradient = {"--colour", "gradient"};

const DragonPicture dragon_pictures[] = {
    {"dragon_render/bmp/order_23", "bmp", 23, {}, dragon_repetitions},
    {"dragon_render/png/order_23", "png", 23, {}, dragon_repetitions},
    {"dragon_render/svg/order_23", "svg", 23, {}, dragon_repetitions},
    {"dragon_render/bmp/order_23_gradient", "bmp", 23, gradient, dragon_repetitions},
    {"dragon_render/png/order_23_gradient", "png", 23, gradient, dragon_repetitions},
    {"dragon_render/svg/order_23_gradient", "svg", 23, gradient, dragon_repetitions},
    {"dragon_render/svg/order_20_gradient", "svg", 20, gradient, dragon_repetitions},
    {"dragon_render/png/fitted_3840x2160",
     "png",
     20,
     {"--colour", "gradient", "--size", "3840x2160"},
     dragon_repetitions},
    {"dragon_render/png/size_16384x16384",
     "png",
     23,
     {"--colour", "gradient", "--size", "16384x16384"},
     large_repetitions},
    {"dragon_render/bmp/order_1", "bmp", 1, {}, dragon_repetitions},
    {"dragon_render/svg/plotter_order_20", "svg", 20, {"--plotter"}, dragon_repetitions},
    {"dragon_render/svg/plotter_order_23", "svg", 23, {"--plotter"}, dragon_repetitions},
    {"dragon_render/svg/plotter_order_20_gradient",
     "svg",
     20,
     {"--plotter", "--colour", "gradient"},
     dragon_repetitions},
};

const Script scripts[] = {
    {"pil_script/bmp/order_23", PIL_SCRIPT},
    {"numpy_script/bmp/order_23", NUMPY_SCRIPT},
};

void register_benchmarks() {
    for (const DragonPicture& picture : dragon_pictures)
        benchmark::RegisterBenchmark(picture.name, dragon_render, &picture)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(picture.repetitions)
            ->ReportAggregatesOnly();
    for (const Script& script : scripts)
        benchmark::RegisterBenchmark(script.name, draw_by_script, &script)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(script_repetitions)
            ->ReportAggregatesOnly();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    char folder[] = "/tmp/picture_command_bench.XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    output_folder = folder;
    register_benchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(output_folder);
    return 0;
}

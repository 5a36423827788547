// The PNG encoder's settings, measured on the pictures that matter most: the order-23 dragon on
// the 3200 x 2400 surface, in the gradient and in green, as dragon --render draws them. Each
// benchmark encodes the picture into memory with one level and one row filter, on every core,
// and reports the file's size (bytes) beside its time; Qt's own PNG writer is the reference.
//   png/LEVEL/FILTER/PICTURE   FILTER: none, up, smaller (of none and up, band by band)
//   qt_png/PICTURE
// The encoder's defaults are the level and filter that this chose (see png_encoder.h).
#include "platform/files/png_encoder.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Picture {
    const char* name;
    const char* colour;
    QImage image;
};

Picture pictures[] = {
    {"gradient", "gradient", {}},
    {"green", "green", {}},
};

// Draws the picture with the program itself, into a BMP in the folder, and reads it back.
bool draw_pictures(const QTemporaryDir& folder) {
    for (Picture& picture : pictures) {
        const std::string path =
            folder.filePath(QStringLiteral("%1.bmp").arg(picture.name)).toStdString();
        const std::string command = std::string(DRAGON_BINARY) + " --render '" + path +
                                    "' --preset 5 --folds 23 --colour " + picture.colour;
        if (std::system(command.c_str()) != 0)
            return false;
        picture.image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
        if (picture.image.isNull())
            return false;
    }
    return true;
}

void encode(benchmark::State& state, const Picture* picture, int level,
            platform::PngRowFilter filter) {
    qint64 size = 0;
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const platform::FileWriteResult result =
            platform::write_png(picture->image, buffer, platform::PngEncoding{level, filter, 0});
        if (!result.written()) {
            state.SkipWithError(result.reason.toStdString().c_str());
            return;
        }
        size = bytes.size();
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void encode_with_qt(benchmark::State& state, const Picture* picture) {
    qint64 size = 0;
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "PNG").write(picture->image);
        size = bytes.size();
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void register_benchmarks() {
    struct Filter {
        const char* name;
        platform::PngRowFilter filter;
    };
    const Filter filters[] = {
        {"none", platform::PngRowFilter::none},
        {"up", platform::PngRowFilter::up},
        {"smaller", platform::PngRowFilter::smaller_of_none_and_up},
    };
    for (const Picture& picture : pictures) {
        for (int level = 3; level <= 7; ++level) {
            for (const Filter& filter : filters) {
                const std::string name =
                    "png/" + std::to_string(level) + "/" + filter.name + "/" + picture.name;
                benchmark::RegisterBenchmark(name.c_str(), encode, &picture, level, filter.filter)
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(5)
                    ->ReportAggregatesOnly();
            }
        }
        benchmark::RegisterBenchmark((std::string("qt_png/") + picture.name).c_str(),
                                     encode_with_qt, &picture)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->ReportAggregatesOnly();
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const QTemporaryDir folder;
    if (!folder.isValid() || !draw_pictures(folder)) {
        std::fprintf(stderr, "png_encoder_bench: the pictures could not be drawn\n");
        return 1;
    }
    register_benchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

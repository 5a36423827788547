// Rendering SVG files with rsvg-convert, and comparing pictures pixel for pixel.
#include "tests/svg_rendering.h"

#include <QColor>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace test_support {

// Turns SVG bytes into an image through an outside renderer, and describes in words how two images
// differ. render_svg passes the picture through files in a temporary folder that is removed when
// it returns; failures come back as text in problem, so callers check that before using pixels.
// picture_difference gives an empty string for equal images, so a test comparing it with "" prints
// the reason when it fails.
RenderedSvg render_svg(const QByteArray& svg) {
    RenderedSvg rendered;
    QTemporaryDir folder;
    const QString svg_path = folder.filePath(QStringLiteral("picture.svg"));
    const QString png_path = folder.filePath(QStringLiteral("picture.png"));
    QFile file(svg_path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) {
        rendered.problem = "the SVG could not be kept for the renderer";
        return rendered;
    }
    // Closing writes out what QFile still buffers, so the renderer reads the whole picture.
    file.close();
    QProcess renderer;
    renderer.start(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), png_path, svg_path});
    // The wait, at most two minutes, also fails when the program cannot be started.
    if (!renderer.waitForFinished(120000) || renderer.exitStatus() != QProcess::NormalExit ||
        renderer.exitCode() != 0) {
        rendered.problem =
            "rsvg-convert (librsvg2-bin) failed: " + renderer.readAllStandardError().toStdString() +
            renderer.errorString().toStdString();
        return rendered;
    }
    rendered.pixels = QImage(png_path).convertToFormat(QImage::Format_RGB32);
    if (rendered.pixels.isNull())
        rendered.problem = "rsvg-convert's picture cannot be read";
    return rendered;
}

std::string picture_difference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size())
        return "the sizes differ";
    long long count = 0;
    std::string first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) == expected.pixel(x, y))
                continue;
            // Every differing pixel is counted, but only the first is described.
            if (count++ == 0)
                first = "the first at (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                        QColor(actual.pixel(x, y)).name().toStdString() + ", not " +
                        QColor(expected.pixel(x, y)).name().toStdString();
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ, " + first;
}

} // namespace test_support

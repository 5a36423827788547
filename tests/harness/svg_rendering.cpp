// Rendering SVG files with rsvg-convert.
#include "tests/harness/svg_rendering.h"

#include "tests/harness/tools.h"

#include <QFile>
#include <QTemporaryDir>

namespace harness {

namespace {

// rsvg-convert's command line for the rendering of the SVG file into the PNG file.
QStringList renderer_command(const QString& png_path, const QString& svg_path,
                             const SvgRendering& rendering) {
    QStringList command = {QStringLiteral("rsvg-convert"), QStringLiteral("-o"), png_path};
    // Width alone decides: 640 and 480 give "-w 640 -h 480", but a height set while the width is 0
    // is dropped.
    if (rendering.width > 0)
        command << QStringLiteral("-w") << QString::number(rendering.width) << QStringLiteral("-h")
                << QString::number(rendering.height);
    if (!rendering.background.isEmpty())
        command << QStringLiteral("-b") << QString::fromUtf8(rendering.background);
    command << svg_path;
    return command;
}

} // namespace

// The SVG goes through a temporary folder that is removed, with both files, when this returns.
// Each failure returns with its problem set and the pixels still null.
RenderedSvg render_svg(const QByteArray& svg, const SvgRendering& rendering) {
    RenderedSvg rendered;
    QTemporaryDir folder;
    const QString svg_path = folder.filePath(QStringLiteral("picture.svg"));
    const QString png_path = folder.filePath(QStringLiteral("picture.png"));
    QFile file(svg_path);
    // A short write counts as failure too, so the renderer does not get a file cut off in the
    // middle.
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) {
        rendered.problem = "the SVG could not be kept for the renderer";
        return rendered;
    }
    // Closing flushes QFile's buffer, without which rsvg-convert could read an incomplete file.
    file.close();
    if (!run_tool(renderer_command(png_path, svg_path, rendering)).succeeded()) {
        rendered.problem = "rsvg-convert (librsvg2-bin) failed";
        return rendered;
    }
    // A PNG that cannot be loaded gives a null image, which stays null through the conversion.
    rendered.pixels = QImage(png_path).convertToFormat(QImage::Format_RGB32);
    if (rendered.pixels.isNull())
        rendered.problem = "rsvg-convert's picture cannot be read";
    return rendered;
}

} // namespace harness

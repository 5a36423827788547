// Rendering SVG files with rsvg-convert.
#include "tests/harness/svg_rendering.h"

#include "tests/harness/tools.h"

#include <QFile>
#include <QTemporaryDir>

namespace harness {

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
    file.close();
    if (!run_tool({QStringLiteral("rsvg-convert"), QStringLiteral("-o"), png_path, svg_path})
             .succeeded()) {
        rendered.problem = "rsvg-convert (librsvg2-bin) failed";
        return rendered;
    }
    rendered.pixels = QImage(png_path).convertToFormat(QImage::Format_RGB32);
    if (rendered.pixels.isNull())
        rendered.problem = "rsvg-convert's picture cannot be read";
    return rendered;
}

} // namespace harness

// SVG files rendered by an independent renderer, rsvg-convert from librsvg2-bin, at scale 1 (or at
// the size of their view box), so that they can be compared with the pixels of a surface.
#pragma once

#include <QByteArray>
#include <QImage>

#include <string>

namespace harness {

struct RenderedSvg {
    QImage pixels;       // Format_RGB32; null when rendering failed
    std::string problem; // why it failed; empty once it did not
};

// How the file is rendered: at its own size, or at exactly the pixels asked for (a file whose size
// is in millimetres, rendered at its density); on the file's own background, or on a colour.
struct SvgRendering {
    int width = 0, height = 0; // 0 for the file's own size
    QByteArray background;     // "#rrggbb", or empty for none
};

RenderedSvg render_svg(const QByteArray& svg, const SvgRendering& rendering = {});

} // namespace harness

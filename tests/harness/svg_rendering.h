// SVG files rendered by an independent renderer, rsvg-convert from librsvg2-bin, at scale 1, so
// that they can be compared with the pixels of a surface.
#pragma once

#include <QByteArray>
#include <QImage>

#include <string>

namespace harness {

struct RenderedSvg {
    QImage pixels;       // Format_RGB32; null when rendering failed
    std::string problem; // why it failed; empty once it did not
};

RenderedSvg render_svg(const QByteArray& svg);

} // namespace harness

// SVG files of the picture on the surface, written from the edges that the program describes
// rather than from the pixels, so that a plotter or a printer gets lines. Rendered at scale 1,
// the file gives the same pixels as the surface. Inside the platform; the program never includes
// this header.
#pragma once

#include "platform/files/file_replacement.h"
#include "platform/window_services.h"

class QIODevice;

namespace platform {

// What tells the picture, edge by edge: the program's describe_picture, or a test's own.
using PictureDescription = bool (*)(PictureSink& sink);

// Writes the picture that the description tells as an SVG 1.1 file into the device: the size in
// pixels as its width, height and view box, the background as one rectangle, and the edges as
// paths through the centres of their pixels, 1 pixel wide with square caps and crisp edges. Edges
// wholly off the picture are left out; the others are cut by the view box, as the surface cuts
// them.
//
// The edges come in blocks, in the order of drawing, and a later block paints over an earlier
// one where they meet, as the surface does. A block of one colour is a polyline. In a block of
// many colours (the gradient) each edge keeps only the pixels that stay its own: where a later
// edge of the block starts or ends on a pixel, the earlier one leaves that pixel out, so that no
// pixel is painted twice in two colours, and the pieces are grouped by colour. A single pixel
// left to an edge is a stroke a quarter of a pixel long from its centre. This is exact for edges
// along the axes that meet only at their ends, as a dragon's do.
//
// The description is asked once. When it cannot tell the picture, returns why and writes nothing.
// On a shortage of memory returns the reason with ENOMEM; the device may then hold part of a
// file.
FileWriteResult write_svg(QIODevice& device, PictureDescription describe = describe_picture);

// Why no SVG is written when the description cannot tell the picture: the sequence under the
// last drawing was built anew for one that was stopped before its first edge.
extern const QString untold_edges_reason;

} // namespace platform

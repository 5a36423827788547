// The standard commands inside the platform: each command's dialog is kept apart from the work
// it asks for, so that the work can run on a target given directly. The program never includes
// this header.
#pragma once

#include "platform/files/picture_file.h"

#include <QRect>
#include <QSize>
#include <QString>

class QImage;
class QPainter;
class QPrinter;

namespace platform {

// Writes the whole surface to the file in the format that picture_format_for gives for the path
// and the chosen format: an uncompressed 24-bit BMP, an 8-bit RGB PNG, or an SVG of the edges
// drawn on it, also those of a stopped drawing (see describe_picture). The file is written
// beside the target first and renamed into place, so a failed save leaves an existing file as it
// was; a path that is no regular file (a folder, a FIFO, a device) is refused without being
// opened. A failure is shown in a message box with the reason. Returns whether the file was
// written.
bool save_surface(const QString& path, const PictureFormat& chosen = bmp_format());

// Where a picture of the given size goes on a page: the full width, the aspect kept, and smaller
// only when the page is too short for it; at the top left of the page.
QRect page_area_for(QSize picture, QSize page);

// Paints the picture on a page of the given size, in page_area_for's place.
void paint_picture_on_page(QPainter& painter, const QImage& picture, QSize page);

// Prints the whole surface on one page of the printer. Printing to a file goes the way of a saved
// picture: the page is made in full first, then written beside the file and renamed into place.
// A printer that refuses, or a file that cannot be written, is shown in a message box. Returns
// whether the page went out.
bool print_surface(QPrinter& printer);

} // namespace platform

// The print command inside the platform: its dialog kept apart from the printing that it asks
// for, so that the page can go to a printer given directly. The program never includes this
// header.
#pragma once

#include <QPageLayout>
#include <QRect>
#include <QSize>

class QImage;
class QPainter;
class QPrinter;

namespace platform {

// Where a picture of the given size goes on a page: the full width, the aspect kept, and smaller
// only when the page is too short for it; at the top left of the page.
QRect page_area_for(QSize picture, QSize page);

// The page's orientation on which a picture of the given size comes out largest: landscape for a
// picture wider than tall, portrait otherwise. The print dialog offers it first.
QPageLayout::Orientation orientation_for(QSize picture);

// Paints the picture on a page of the given size, in page_area_for's place.
void paint_picture_on_page(QPainter& painter, const QImage& picture, QSize page);

// Prints the whole surface on one page of the printer. Printing to a file goes the way of a saved
// picture: the page is made in full first, then written beside the file and renamed into place.
// A printer that refuses, or a file that cannot be written, is shown in a message box. Returns
// whether the page went out.
bool print_surface(QPrinter& printer);

} // namespace platform

// The standard commands inside the platform: each command's dialog is kept apart from the work
// it asks for, so that the work can run on a target given directly. The program never includes
// this header.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QFileDialog;
class QImage;
class QPainter;
class QPrinter;
class QWidget;

namespace platform {

// Gives a file dialog what the save command asks of it: saving, "Bitmap Files(*.bmp)", the
// suffix "bmp" and a question before an existing file is replaced.
void configure_save_dialog(QFileDialog& dialog);

// Writes the whole surface to the file as an uncompressed 24-bit BMP. The file is written beside
// the target first and renamed into place, so a failed save leaves an existing file as it was; a
// failure is shown in a message box. Returns whether the file was written.
bool save_surface(const QString& path);

// Where a picture of the given size goes on a page: the full width, the aspect kept, and smaller
// only when the page is too short for it; at the top left of the page.
QRect page_area_for(QSize picture, QSize page);

// Paints the picture on a page of the given size, in page_area_for's place.
void paint_picture_on_page(QPainter& painter, const QImage& picture, QSize page);

// Prints the whole surface on one page of the printer. A printer that refuses is shown in a
// message box. Returns whether the page went out.
bool print_surface(QPrinter& printer);

// The full-screen view while it is shown; null otherwise.
QWidget* full_screen_view();

} // namespace platform

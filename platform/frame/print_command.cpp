// The print command: Qt's print dialog, then the whole surface on one page of the printer, or of a
// PDF file written as a saved picture is.
#include "platform/frame/print_command.h"

#include "platform/files/file_replacement.h"
#include "platform/files/write_target.h"
#include "platform/frame/file_dialogs.h"
#include "platform/frame/frame.h"
#include "platform/frame/message_boxes.h"
#include "platform/frame/modal_frame.h"
#include "platform/frame/print_dialog.h"
#include "platform/frame/surface_copy.h"
#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_view.h"
#include "platform/threads.h"
#include "platform/window_services.h"

#include <QBuffer>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace platform {

namespace {

QString print_failure_text(const QPrinter& printer) {
    return QStringLiteral("Рисунок не напечатан: принтер отказался его принять.\n%1")
        .arg(printer.printerName());
}

// The page as the bytes of a PDF file, laid out as the printer's settings say. A printer that
// writes to a file itself truncates the old file first and says nothing when a write fails; made
// in memory, the page goes to the file through replace_file, as a saved picture does.
QByteArray pdf_page(const QPrinter& printer, const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPdfVersion(printer.pdfVersion());
    writer.setResolution(printer.resolution());
    writer.setPageLayout(printer.pageLayout());
    writer.setTitle(printer.docName());
    writer.setCreator(printer.creator());
    const QImage shown = printer.colorMode() == QPrinter::GrayScale
                             ? picture.convertToFormat(QImage::Format_Grayscale8)
                             : picture;
    QPainter painter;
    if (!painter.begin(&writer))
        return {};
    // Without this the line art goes into a PDF as a lossy JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    paint_picture_on_page(painter, shown, QSize(writer.width(), writer.height()));
    if (!painter.end())
        return {};
    return bytes;
}

bool print_to_file(const QPrinter& printer, const QImage& picture) {
    const QString path = printer.outputFileName();
    if (const QString refused = reason_path_cannot_take_file(path); !refused.isEmpty()) {
        show_failure(print_caption, print_to_file_failure_text(path, refused));
        return false;
    }
    const QByteArray page = pdf_page(printer, picture);
    if (page.isEmpty()) {
        show_failure(print_caption, print_to_file_failure_text(
                                        path, QStringLiteral("Страницу не удалось составить.")));
        return false;
    }
    if (const FileWriteResult result = replace_file(path, page); !result.written()) {
        show_failure(print_caption, print_to_file_failure_text(path, result.reason));
        return false;
    }
    remember_folder_of(path);
    return true;
}

} // namespace

QRect page_area_for(QSize picture, QSize page) {
    if (picture.isEmpty() || page.isEmpty())
        return {};
    return QRect(QPoint(0, 0), picture.scaled(page, Qt::KeepAspectRatio));
}

// On a portrait page a picture wider than tall is bound by its width to the page's shorter side.
// On a landscape page its width meets the longer side and its height the shorter one, which leave
// it more room both: it comes out larger there. A taller picture likewise on a portrait page, and a
// square one alike on both.
QPageLayout::Orientation orientation_for(QSize picture) {
    return picture.width() > picture.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void paint_picture_on_page(QPainter& painter, const QImage& picture, QSize page) {
    const QRect area = page_area_for(picture.size(), page);
    if (!area.isEmpty())
        painter.drawImage(area, picture);
}

bool print_surface(QPrinter& printer) {
    QString memory_failure;
    const QImage picture = copy_to_write(memory_failure);
    if (!memory_failure.isEmpty()) {
        show_failure(print_caption,
                     printer.outputFileName().isEmpty()
                         ? QStringLiteral("Рисунок не напечатан.\n\n%1").arg(memory_failure)
                         : print_to_file_failure_text(printer.outputFileName(), memory_failure));
        return false;
    }
    if (!printer.outputFileName().isEmpty())
        return print_to_file(printer, picture);
    QPainter painter;
    if (!painter.begin(&printer)) {
        show_failure(print_caption, print_failure_text(printer));
        return false;
    }
    // Without this the line art goes into a PDF as a lossy JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    paint_picture_on_page(painter, picture, QSize(printer.width(), printer.height()));
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        show_failure(print_caption, print_failure_text(printer));
        return false;
    }
    return true;
}

} // namespace platform

// The menu routine of "Печать": the item's state is accepted and unused.
void command_print(std::int32_t /*item_state*/) {
    platform::call_on_window_thread([] {
        QPrinter printer(QPrinter::HighResolution);
        // Printing to a file offers this name first.
        printer.setDocName(QStringLiteral("dragon"));
        // The dialog offers the orientation that suits the picture; the user may choose another.
        {
            const platform::SurfaceReadLock lock;
            printer.setPageOrientation(platform::orientation_for(platform::surface_size(lock)));
        }
        QPrintDialog dialog(&printer, platform::frame());
        dialog.setWindowTitle(platform::print_caption);
        platform::configure_print_dialog(dialog);
        platform::keep_modal_window_in_reach(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return;
        platform::print_surface(printer);
    });
}

// The platform's standard commands: save as BMP, PNG or SVG, print, full screen, About and exit.
#include "platform/frame/standard_commands.h"

#include "platform/files/error_texts.h"
#include "platform/files/file_replacement.h"
#include "platform/files/write_target.h"
#include "platform/frame/file_dialogs.h"
#include "platform/frame/frame.h"
#include "platform/frame/message_boxes.h"
#include "platform/frame/own_frame.h"
#include "platform/frame/print_dialog.h"
#include "platform/surface/full_screen_view.h"
#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_view.h"
#include "platform/threads.h"
#include "platform/window_services.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include <cerrno>

namespace platform {

namespace {

const QString save_caption = QStringLiteral("Сохранить");

QString save_failure_text(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось сохранить рисунок в файл\n%1\n\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString print_failure_text(const QPrinter& printer) {
    return QStringLiteral("Рисунок не напечатан: принтер отказался его принять.\n%1")
        .arg(printer.printerName());
}

// A copy of the whole surface to save or print. A surface that exists but cannot be copied
// means that memory ran out, which the reason then says; a null copy of no surface is left to
// the writer, which says that there is no picture yet.
QImage copy_to_write(QString& memory_failure) {
    const SurfaceReadLock lock;
    QImage copy = copy_surface(lock);
    if (copy.isNull() && !surface_size(lock).isEmpty())
        memory_failure = error_text(ENOMEM);
    return copy;
}

// A raster file of the surface's pixels, or an SVG of the edges that the program says it drew,
// which needs no copy of them.
PictureFileResult write_saved_picture(const QString& path, const PictureFormat& format) {
    if (format.kind == PictureKind::svg)
        return write_described_picture_file(path);
    QString memory_failure;
    const QImage picture = copy_to_write(memory_failure);
    return memory_failure.isEmpty() ? write_picture_file(picture, path, format)
                                    : PictureFileResult{false, ENOMEM, memory_failure, {}};
}

bool save_picture(const QString& path, const PictureFormat& format) {
    const PictureFileResult result = write_saved_picture(path, format);
    if (!result.written)
        show_failure(save_caption, save_failure_text(path, result.reason));
    else
        remember_folder_of(path);
    return result.written;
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

bool save_surface(const QString& path, const PictureFormat& chosen) {
    return save_picture(path, picture_format_for(path, chosen));
}

QRect page_area_for(QSize picture, QSize page) {
    if (picture.isEmpty() || page.isEmpty())
        return {};
    return QRect(QPoint(0, 0), picture.scaled(page, Qt::KeepAspectRatio));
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

// Each standard command is a menu routine and gets the chosen item's state; the state is accepted
// and unused here.
void command_none(std::int32_t /*item_state*/) {}

void command_save(std::int32_t /*item_state*/) {
    platform::call_on_window_thread([] {
        platform::SafeFileDialog dialog(platform::frame(), platform::save_caption,
                                        platform::refusal_of_other_suffix);
        platform::configure_save_dialog(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        platform::save_surface(dialog.selectedFiles().constFirst(),
                               platform::picture_format_of_filter(dialog.selectedNameFilter()));
    });
}

void command_print(std::int32_t /*item_state*/) {
    platform::call_on_window_thread([] {
        QPrinter printer(QPrinter::HighResolution);
        // Printing to a file offers this name first.
        printer.setDocName(QStringLiteral("dragon"));
        QPrintDialog dialog(&printer, platform::frame());
        dialog.setWindowTitle(platform::print_caption);
        platform::configure_print_dialog(dialog);
        platform::give_own_frame(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return;
        platform::print_surface(printer);
    });
}

void command_full_screen(std::int32_t /*item_state*/) {
    platform::call_on_window_thread([] {
        if (QWidget* view = platform::full_screen_view())
            view->close();
        else
            platform::open_full_screen_view(platform::frame());
    });
}

void command_exit(std::int32_t /*item_state*/) {
    platform::exit_process();
}

void command_about(std::int32_t /*item_state*/) {
    platform::call_on_window_thread([] {
        QString text = platform::about_text();
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QMessageBox box(QMessageBox::Information, QStringLiteral("О программе"), text,
                        QMessageBox::Ok, platform::modal_owner());
        platform::give_own_frame(box);
        box.exec();
    });
}

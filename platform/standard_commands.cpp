// The platform's standard commands: save as BMP, print, full screen, About and exit.
#include "platform/standard_commands.h"

#include "platform/frame.h"
#include "platform/runtime.h"
#include "platform/surface_view.h"
#include "platform/window_services.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>

#include <cassert>
#include <cstring>

namespace platform {

namespace {

// Blocks until the user presses OK. It builds a widget, so it belongs on the window thread; the
// commands below get there through call_on_window_thread. Before the frame exists the box simply
// has no owner.
void show_failure(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, frame());
    box.exec();
}

// Both texts go in with one arg call, so a path that contains "%2" is not taken for a place to
// fill.
QString save_failure_text(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось сохранить рисунок в файл\n%1\n\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

// Names where the output was to go: the file when printing to PDF, otherwise the printer.
QString print_failure_text(const QPrinter& printer) {
    const QString target = printer.outputFormat() == QPrinter::PdfFormat
                               ? QDir::toNativeSeparators(printer.outputFileName())
                               : printer.printerName();
    return QStringLiteral("Рисунок не напечатан: принтер отказался его принять.\n%1").arg(target);
}

// Puts a copy of one part of the surface in its place in a whole copy, both Format_RGB32.
void paste(QImage& target, const QImage& part, QPoint at) {
    // Rows are copied as raw bytes, so both images need the same pixel size and layout.
    assert(target.format() == part.format() && "the copies share the surface's format");
    // Clipped to the target, so a part that sticks out cannot write outside it. A 20x20 part at
    // (90, 95) in a 100x100 target leaves 10 columns and 5 rows, that is 40 bytes a row at 4 bytes
    // a pixel. With a part at x = -5, the copy starts 5 pixels into each of its rows.
    const QRect area = QRect(at, part.size()) & target.rect();
    if (area.isEmpty())
        return;
    const int pixel_bytes = target.depth() / 8;
    const auto row_bytes = static_cast<std::size_t>(area.width() * pixel_bytes);
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(target.scanLine(y) + area.left() * pixel_bytes,
                    part.constScanLine(y - at.y()) + (area.left() - at.x()) * pixel_bytes,
                    row_bytes);
}

// The surface stretched over the whole screen. It keeps a copy of the surface of its own, brought
// up to date part by part as the surface announces new pixels, so that painting never waits for
// the drawing thread.
class FullScreenView : public QWidget {
public:
    explicit FullScreenView(QWidget* owner) : QWidget(owner, Qt::Window) {
        // Closing the view destroys it, which in turn clears shown_view through the destroyed
        // signal.
        setAttribute(Qt::WA_DeleteOnClose);
        // Qt does not erase the background first, so paintEvent has to cover the whole view, with
        // black when there is no picture.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        picture_ = copy_of_surface();
        // With the view as context, a change announced on another thread is queued to the view's
        // thread, and the connection ends with the view.
        connect(&surface_notifier(), &SurfaceNotifier::changed, this,
                [this](const QRect& area) { take_changes(area); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (picture_.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(rect(), picture_);
    }

    void mouseReleaseEvent(QMouseEvent*) override { close(); }

    // The frame takes the keyboard back, so that Alt+Enter there opens the view again.
    void closeEvent(QCloseEvent* event) override {
        if (QWidget* owner = parentWidget())
            owner->activateWindow();
        QWidget::closeEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && event->modifiers().testFlag(Qt::AltModifier))
            close();
        else
            QWidget::keyPressEvent(event);
    }

private:
    // Brings picture_ up to date, then asks for a repaint. If the surface's size has changed, the
    // scale has too, so the whole picture is copied and the whole view repainted.
    void take_changes(const QRect& area) {
        bool whole = false;
        {
            // One lock covers both the comparison of sizes and the copying, so that they speak of
            // the same surface. The block ends before the repaint is requested, which needs no
            // lock.
            const SurfaceReadLock lock;
            whole = surface_size(lock) != picture_.size();
            if (whole)
                picture_ = copy_surface(lock);
            else
                paste(picture_, copy_surface(lock, area), area.topLeft());
        }
        update(whole ? rect() : on_screen(area));
    }

    // The part of the view that shows the given part of the surface, a pixel wider all round for
    // the rounding of the stretch.
    QRect on_screen(const QRect& area) const {
        // Without a picture there is no length to divide by.
        if (picture_.isNull())
            return rect();
        const auto scaled = [](int position, int view_length, int picture_length) {
            // The product is formed in 64 bits, since position times view length could overflow an
            // int.
            return static_cast<int>(static_cast<long long>(position) * view_length /
                                    picture_length);
        };
        const int left = scaled(area.left(), width(), picture_.width());
        const int top = scaled(area.top(), height(), picture_.height());
        // The right edge is taken one past the last column. In a picture 1000 wide on a view 1920
        // wide, columns 10 to 19 give 10 * 1920 / 1000 = 19 and 20 * 1920 / 1000 = 38, widened
        // below to 18 and 39.
        const int right = scaled(area.right() + 1, width(), picture_.width());
        const int bottom = scaled(area.bottom() + 1, height(), picture_.height());
        return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-1, -1, 1, 1);
    }

    QImage picture_;
};

// The view opened last, or null. It does not own the view, which deletes itself on closing.
FullScreenView* shown_view = nullptr;

void open_full_screen_view() {
    QWidget* owner = frame();
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    auto* view = new FullScreenView(owner);
    // A closed view is deleted a little later, and a new one may be open by then, so the pointer
    // is cleared only if it still means this view. The captured address is compared, not followed,
    // because the object is already being destroyed.
    QObject::connect(view, &QObject::destroyed, [view] {
        if (shown_view == view)
            shown_view = nullptr;
    });
    shown_view = view;
    // Placed on the chosen screen first, so that full screen is taken there.
    view->setGeometry(screen->geometry());
    view->showFullScreen();
    view->activateWindow();
    // Keys must reach the view, or Alt+Enter would not close it.
    view->setFocus();
}

} // namespace

void configure_save_dialog(QFileDialog& dialog) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Bitmap Files(*.bmp)"));
    // A name typed without an extension gets this one: "dragon" becomes "dragon.bmp".
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
}

// Works on a copy, so the surface is not held during the writing. QSaveFile writes to a temporary
// file and puts it in place at commit, so a failure before that leaves an existing file of this
// name as it was.
bool save_surface(const QString& path) {
    const QString caption = QStringLiteral("Сохранить");
    const QImage picture = copy_of_surface();
    if (picture.isNull()) {
        show_failure(caption, save_failure_text(path, QStringLiteral("Рисунка ещё нет.")));
        return false;
    }
    // Qt writes an RGB32 image as a 24-bit uncompressed BMP.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        show_failure(caption, save_failure_text(path, file.errorString()));
        return false;
    }
    if (!picture.save(&file, "BMP")) {
        // If the file reports no error, the failure lay in the encoding, which gives no reason of
        // its own. The reason is read before cancelWriting, which sets an error itself.
        const QString reason = file.error() != QFileDevice::NoError
                                   ? file.errorString()
                                   : QStringLiteral("Рисунок не удалось записать.");
        file.cancelWriting();
        show_failure(caption, save_failure_text(path, reason));
        return false;
    }
    // Errors can still surface here, when the data is flushed and the file takes its final name.
    if (!file.commit()) {
        show_failure(caption, save_failure_text(path, file.errorString()));
        return false;
    }
    return true;
}

// The largest area of the picture's proportions that fits the page, from its top left corner. A
// 1000x500 picture on a 4000x6000 page gets 4000x2000. An empty picture or page gives an empty
// area, and nothing is painted.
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
    const QImage picture = copy_of_surface();
    QPainter painter;
    if (!painter.begin(&printer)) {
        show_failure(QStringLiteral("Печать"), print_failure_text(printer));
        return false;
    }
    // Without this the line art goes into a PDF as a lossy JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    paint_picture_on_page(painter, picture, QSize(printer.width(), printer.height()));
    // Some failures show only when the job is closed, so the painter is ended first and the
    // printer's state is asked after it.
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        show_failure(QStringLiteral("Печать"), print_failure_text(printer));
        return false;
    }
    return true;
}

// A closed view stays in shown_view until its deletion, so visibility is tested too; otherwise
// command_full_screen would close it again instead of opening a new one.
QWidget* full_screen_view() {
    return shown_view != nullptr && shown_view->isVisible() ? shown_view : nullptr;
}

} // namespace platform

void command_none(std::int32_t) {}

// The caller waits until the dialog and the saving are over, as call_on_window_thread returns only
// then. Cancelling writes nothing.
void command_save(std::int32_t) {
    platform::call_on_window_thread([] {
        QFileDialog dialog(platform::frame(), QStringLiteral("Сохранить"));
        platform::configure_save_dialog(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        platform::save_surface(dialog.selectedFiles().constFirst());
    });
}

void command_print(std::int32_t) {
    platform::call_on_window_thread([] {
        QPrinter printer(QPrinter::HighResolution);
        // Printing to a file offers this name first.
        printer.setDocName(QStringLiteral("dragon"));
        // The dialog stores the user's choices in the printer, which print_surface then uses.
        QPrintDialog dialog(&printer, platform::frame());
        dialog.setWindowTitle(QStringLiteral("Печать"));
        if (dialog.exec() != QDialog::Accepted)
            return;
        platform::print_surface(printer);
    });
}

void command_full_screen(std::int32_t) {
    platform::call_on_window_thread([] {
        if (QWidget* view = platform::full_screen_view())
            view->close();
        else
            platform::open_full_screen_view();
    });
}

// Needs no hand-over to the window thread: exit_process flushes the C streams and ends the process
// from the calling thread, without running destructors.
void command_exit(std::int32_t) {
    platform::exit_process();
}

void command_about(std::int32_t) {
    platform::call_on_window_thread([] {
        QString text = platform::about_text();
        // Carriage returns in the text become line feeds, which the message box shows as line
        // breaks.
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QMessageBox box(QMessageBox::Information, QStringLiteral("О программе"), text,
                        QMessageBox::Ok, platform::frame());
        box.exec();
    });
}

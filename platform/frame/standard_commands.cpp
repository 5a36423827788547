// The platform's standard commands: save as BMP, PNG or SVG, print, full screen, About and exit.
#include "platform/frame/standard_commands.h"

#include "platform/files/file_replacement.h"
#include "platform/frame/frame.h"
#include "platform/frame/own_frame.h"
#include "platform/surface/full_screen_view.h"
#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_view.h"
#include "platform/threads.h"
#include "platform/window_services.h"

#include <QBuffer>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <QWidget>

#include <cerrno>

namespace platform {

namespace {

void show_failure(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, modal_owner());
    give_own_frame(box);
    box.exec();
}

const QString save_caption = QStringLiteral("Сохранить");
const QString print_caption = QStringLiteral("Печать");

QString save_failure_text(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось сохранить рисунок в файл\n%1\n\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString print_to_file_failure_text(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось напечатать рисунок в файл\n%1\n\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString print_failure_text(const QPrinter& printer) {
    return QStringLiteral("Рисунок не напечатан: принтер отказался его принять.\n%1")
        .arg(printer.printerName());
}

// Icons and type names for the file dialogs, told from the names alone. Qt's own provider asks
// the MIME database, which reads a file whose name says nothing; a file that never answers (a
// file of the kernel's such as /proc/kmsg) would block the window thread for good the moment a
// dialog lists it or completes a typed name.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }

    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot())
            return QFileIconProvider::icon(Drive);
        if (info.isDir())
            return QFileIconProvider::icon(Folder);
        return QIcon::fromTheme(by_name(info).iconName(), QFileIconProvider::icon(File));
    }

    QString type(const QFileInfo& info) const override {
        // Qt's Russian catalogue has no words of the icon provider's own; the file dialog's
        // has one for a drive, and the MIME database one for a folder.
        if (info.isRoot())
            return QFileDialog::tr("Drive");
        if (info.isDir())
            return QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
        const QMimeType mime = by_name(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    static QMimeType by_name(const QFileInfo& info) {
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
};

QAbstractFileIconProvider* name_only_icon_provider() {
    static NameOnlyIconProvider provider;
    return &provider;
}

// The file dialogs serve saving and printing alike, so their own refusals say neither.
QString unwritable_file_text(const QString& path, const QString& reason) {
    return QStringLiteral("В этот файл рисунок записать нельзя:\n%1\n\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

// A refusal for a name that the file dialog would not save under exactly: the dialog reads double
// quotes as the marks around several names ("a" "b"), so a name with one would reach another file.
QString refusal_of_quoted_name(const QString& typed) {
    return QStringLiteral("Имя файла не может содержать двойные кавычки (\"):\n%1\n\n"
                          "Выберите другое имя.")
        .arg(typed);
}

// The suffixes of the picture formats as a sentence lists them: ".bmp, .png или .svg".
QString picture_suffixes_text() {
    QStringList suffixes;
    for (const PictureFormat& format : picture_formats())
        suffixes.append(QLatin1Char('.') + QString::fromLatin1(format.suffix));
    const QString last = suffixes.takeLast();
    return suffixes.isEmpty() ? last : QStringLiteral("%1 или %2").arg(suffixes.join(u", "), last);
}

// A name whose suffix names no format that the program writes: written in another format, the
// file would say one thing by its name and hold another.
QString refusal_of_other_suffix(const QString& path) {
    if (picture_format_named_by(path) != nullptr)
        return {};
    return QStringLiteral("Под этим именем рисунок сохранить нельзя:\n%1\n\n"
                          "Программа сохраняет рисунки только в файлах %2.\n"
                          "Выберите другое имя.")
        .arg(QFileInfo(path).fileName(), picture_suffixes_text());
}

// Qt's own file dialog, safe for any name that a user can type: it lists and completes without
// reading any file, refuses a name with a double quote, and refuses a FIFO, a device or a socket
// before it asks whether to replace them. A dialog may refuse more names by a rule of its own.
class SafeFileDialog : public QFileDialog {
public:
    using NameRule = QString (*)(const QString& path);

    SafeFileDialog(QWidget* owner, const QString& caption, NameRule refusal = nullptr)
        : QFileDialog(owner, caption), refusal_(refusal) {
        // Qt's icon provider reaches only its own dialog, not a desktop's.
        setOption(QFileDialog::DontUseNativeDialog);
        setIconProvider(name_only_icon_provider());
        give_own_frame(*this);
    }

    void accept() override {
        auto* name_field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = name_field != nullptr ? name_field->text() : QString();
        if (typed.contains(QLatin1Char('"'))) {
            show_failure(windowTitle(), refusal_of_quoted_name(typed));
            return;
        }
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty() && !QFileInfo(chosen.constFirst()).isDir()) {
            const QString path = chosen.constFirst();
            if (const QString refused = refusal_ ? refusal_(path) : QString(); !refused.isEmpty()) {
                show_failure(windowTitle(), refused);
                return;
            }
            if (const QString refused = reason_path_cannot_take_file(path); !refused.isEmpty()) {
                show_failure(windowTitle(), unwritable_file_text(path, refused));
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    NameRule refusal_;
};

// The folder of the picture saved or printed to a file last in this run; empty before the first.
// Both file dialogs start there. Window thread.
QString last_picture_folder;

void remember_folder_of(const QString& path) {
    last_picture_folder = QFileInfo(path).absolutePath();
}

// A copy of the whole surface to save or print. A surface that exists but cannot be copied
// means that memory ran out, which the reason then says; a null copy of no surface is left to
// the writer, which says that there is no picture yet.
QImage copy_to_write(QString& memory_failure) {
    QImage copy = copy_of_surface();
    if (copy.isNull()) {
        const SurfaceReadLock lock;
        if (!surface_size(lock).isEmpty())
            memory_failure = error_text(ENOMEM);
    }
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

// Qt fills in the print dialog's output file as the dialog shows, in the working folder (and
// names the file after the document only under X); the folder of the last picture replaces it
// then, with the document's name.
class OutputFileInLastFolder final : public QObject {
public:
    OutputFileInLastFolder(QPrintDialog& dialog, QLineEdit& file_field)
        : QObject(&dialog), dialog_(dialog), file_field_(file_field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            QString name = QFileInfo(file_field_.text()).fileName();
            if (name.isEmpty() && dialog_.printer() != nullptr)
                name = dialog_.printer()->docName() + QStringLiteral(".pdf");
            file_field_.setText(QDir(last_picture_folder).filePath(name));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPrintDialog& dialog_;
    QLineEdit& file_field_;
};

// The print dialog's "...": a file dialog for the output file, which then prints to a PDF file.
void choose_output_file(QPrintDialog& dialog, QLineEdit& file_field, QComboBox& printers) {
    SafeFileDialog chooser(&dialog, QPrintDialog::tr("Print To File ..."));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    // The print dialog asks itself before it replaces a file.
    chooser.setOption(QFileDialog::DontConfirmOverwrite);
    chooser.selectFile(file_field.text());
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    file_field.setText(chooser.selectedFiles().constFirst());
    // "Print to File (PDF)" is the last of the printers.
    printers.setCurrentIndex(printers.count() - 1);
}

// The print dialog's "Print": a path that is no regular file is refused here; then Qt's own
// checks, a file that may not be written and the question before one is replaced.
void check_output_file(QPrintDialog& dialog, const QLineEdit& file_field) {
    if (file_field.isEnabled()) {
        const QString path = file_field.text();
        if (const QString refused = reason_path_cannot_take_file(path); !refused.isEmpty()) {
            show_failure(print_caption, print_to_file_failure_text(path, refused));
            return;
        }
    }
    if (!QMetaObject::invokeMethod(&dialog, "_q_checkFields"))
        dialog.accept();
}

} // namespace

void configure_save_dialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(name_only_icon_provider());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const PictureFormat& format : picture_formats())
        filters.append(QString::fromLatin1(format.filter));
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.constFirst());
    dialog.setDefaultSuffix(QString::fromLatin1(bmp_format().suffix));
    // A name typed without a suffix gets the one of the filter chosen at the time.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(QString::fromLatin1(picture_format_of_filter(filter).suffix));
        });
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!last_picture_folder.isEmpty())
        dialog.setDirectory(last_picture_folder);
}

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

void configure_print_dialog(QPrintDialog& dialog) {
    // Qt's print dialog names its parts; one that is missing is left as Qt made it.
    auto* file_field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* browse_button = dialog.findChild<QToolButton*>(QStringLiteral("fileBrowser"));
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    if (file_field == nullptr)
        return;

    // 1. The output file is offered in the folder of the last picture, under Qt's name for it;
    // the field completes typed names without reading any file.
    if (!last_picture_folder.isEmpty())
        dialog.installEventFilter(new OutputFileInLastFolder(dialog, *file_field));
    if (QCompleter* completer = file_field->completer()) {
        if (auto* files = qobject_cast<QFileSystemModel*>(completer->model()))
            files->setIconProvider(name_only_icon_provider());
    }

    // 2. "..." opens a file dialog that lists without reading; its choice prints to a PDF file,
    // the last of the printers.
    if (browse_button != nullptr && printers != nullptr) {
        QObject::disconnect(browse_button, &QToolButton::clicked, nullptr, nullptr);
        QObject::connect(browse_button, &QToolButton::clicked, &dialog,
                         [&dialog, file_field, printers] {
                             choose_output_file(dialog, *file_field, *printers);
                         });
    }

    // 3. "Print" refuses a FIFO, a device or a socket before Qt checks the file: Qt opens it to
    // see whether it may write there, and a FIFO without a reader would never let that return.
    if (buttons != nullptr) {
        QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dialog, nullptr);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog,
                         [&dialog, file_field] { check_output_file(dialog, *file_field); });
    }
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

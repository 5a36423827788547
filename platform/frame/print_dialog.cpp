// The print dialog made safe: its output file offered in the folder of the last picture, listed
// and completed without reading any file, and refused before Qt opens it where it is no file.
#include "platform/frame/print_dialog.h"

#include "platform/files/write_target.h"
#include "platform/frame/file_dialogs.h"
#include "platform/frame/message_boxes.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>

namespace platform {

const QString print_caption = QStringLiteral("Печать");

QString print_to_file_failure_text(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось напечатать рисунок в файл\n%1\n\n%2")
        .arg(visible_name(QDir::toNativeSeparators(path)), reason);
}

namespace {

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
            file_field_.setText(QDir(last_picture_folder()).filePath(name));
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
    if (!last_picture_folder().isEmpty())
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

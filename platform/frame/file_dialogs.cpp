// Qt's file dialogs made safe: icons and types told from the names alone, the names refused
// before a file is touched, and the folder of the last picture, where the dialogs start.
#include "platform/frame/file_dialogs.h"

#include "platform/files/picture_file.h"
#include "platform/files/write_target.h"
#include "platform/frame/message_boxes.h"
#include "platform/frame/modal_frame.h"
#include "platform/qt_text.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeDatabase>

namespace platform {

namespace {

// Qt's own provider asks the MIME database, which reads a file whose name says nothing; a file
// that never answers (a file of the kernel's such as /proc/kmsg) would block the window thread
// for good the moment a dialog lists it or completes a typed name.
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

// The file dialogs serve saving and printing alike, so their own refusals say neither.
QString unwritable_file_text(const QString& path, const QString& reason) {
    return QStringLiteral("В этот файл рисунок записать нельзя:\n%1\n\n%2")
        .arg(visible_name(QDir::toNativeSeparators(path)), reason);
}

// A refusal for a name that the file dialog would not save under exactly: the dialog reads double
// quotes as the marks around several names ("a" "b"), so a name with one would reach another file.
QString refusal_of_quoted_name(const QString& typed) {
    return QStringLiteral("Имя файла не может содержать двойные кавычки (\"):\n%1\n\n"
                          "Выберите другое имя.")
        .arg(visible_name(typed));
}

// See last_picture_folder.
QString last_folder;

} // namespace

QAbstractFileIconProvider* name_only_icon_provider() {
    static NameOnlyIconProvider provider;
    return &provider;
}

SafeFileDialog::SafeFileDialog(QWidget* owner, const QString& caption, NameRule refusal)
    : QFileDialog(owner, caption), refusal_(refusal) {
    // Qt's icon provider reaches only its own dialog, not a desktop's.
    setOption(QFileDialog::DontUseNativeDialog);
    setIconProvider(name_only_icon_provider());
    keep_modal_window_in_reach(*this);
}

void SafeFileDialog::accept() {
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

QString refusal_of_other_suffix(const QString& path) {
    if (picture_format_named_by(path) != nullptr)
        return {};
    return QStringLiteral("Под этим именем рисунок сохранить нельзя:\n%1\n\n"
                          "Программа сохраняет рисунки только в файлах %2.\n"
                          "Выберите другое имя.")
        .arg(visible_name(QFileInfo(path).fileName()),
             listed(picture_suffixes(), QStringLiteral(" или ")));
}

const QString& last_picture_folder() {
    return last_folder;
}

void remember_folder_of(const QString& path) {
    last_folder = QFileInfo(path).absolutePath();
}

void configure_save_dialog(SafeFileDialog& dialog) {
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
    if (!last_folder.isEmpty())
        dialog.setDirectory(last_folder);
}

} // namespace platform

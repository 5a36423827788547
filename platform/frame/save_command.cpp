// The save command: "Сохранить"'s file dialog, then the whole surface saved as a BMP, a PNG or an
// SVG file.
#include "platform/frame/save_command.h"

#include "platform/frame/file_dialogs.h"
#include "platform/frame/frame.h"
#include "platform/frame/message_boxes.h"
#include "platform/frame/surface_copy.h"
#include "platform/threads.h"
#include "platform/window_services.h"

#include <QDir>
#include <QImage>
#include <QMainWindow>

#include <cerrno>

namespace platform {

namespace {

const QString save_caption = QStringLiteral("Сохранить");

QString save_failure_text(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось сохранить рисунок в файл\n%1\n\n%2")
        .arg(visible_name(QDir::toNativeSeparators(path)), reason);
}

// A raster file of the surface's pixels, or an SVG of the edges that the program says it drew,
// which needs no copy of them.
FileWriteResult write_saved_picture(const QString& path, const PictureFormat& format) {
    if (format.kind == PictureKind::svg)
        return write_described_picture_file(path);
    QString memory_failure;
    const QImage picture = copy_to_write(memory_failure);
    return memory_failure.isEmpty() ? write_picture_file(picture, path, format)
                                    : FileWriteResult{ENOMEM, memory_failure, {}};
}

bool save_picture(const QString& path, const PictureFormat& format) {
    const FileWriteResult result = write_saved_picture(path, format);
    if (!result.written())
        show_failure(save_caption, save_failure_text(path, result.reason));
    else
        remember_folder_of(path);
    return result.written();
}

} // namespace

bool save_surface(const QString& path, const PictureFormat& chosen) {
    return save_picture(path, picture_format_for(path, chosen));
}

} // namespace platform

// The menu routine of "Сохранить": the item's state is accepted and unused.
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

// Picture files: the format by the name's extension, and a write through a temporary file.
#include "platform/picture_file.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace platform {

const char* picture_format_for(const QString& path) {
    if (path.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
        return "BMP";
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return "PNG";
    return nullptr;
}

QString write_picture_file(const QImage& picture, const QString& path) {
    const char* format = picture_format_for(path);
    if (format == nullptr)
        return QStringLiteral("Рисунок записывается только в файлы .bmp и .png.");
    if (picture.isNull())
        return QStringLiteral("Рисунка ещё нет.");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QImageWriter writer(&file, format);
    if (!writer.write(picture)) {
        const QString reason = file.error() != QFileDevice::NoError
                                   ? file.errorString()
                                   : QStringLiteral("Рисунок не удалось записать.");
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace platform

// Writing a whole file through a new file beside it, and the Russian texts of the system's errors.
#include "platform/files/file_replacement.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

struct ErrorText {
    int error_number;
    const char16_t* text;
};

// The errors that writing a file meets, worded as the system words them in a Russian locale.
constexpr ErrorText error_texts[] = {
    {ENOSPC, u"Диск заполнен: на устройстве не осталось свободного места"},
    {EDQUOT, u"Превышена дисковая квота"},
    {EFBIG, u"Файл слишком велик"},
    {EACCES, u"Отказано в доступе"},
    {EPERM, u"Операция не позволена"},
    {ENOENT, u"Нет такого файла или каталога"},
    {EROFS, u"Файловая система доступна только для чтения"},
    {EISDIR, u"Это каталог"},
    {ENOTDIR, u"Это не каталог"},
    {EIO, u"Ошибка ввода/вывода"},
    {ENAMETOOLONG, u"Слишком длинное имя файла"},
    {ELOOP, u"Слишком много уровней символьных ссылок"},
    {EEXIST, u"Файл существует"},
    {EBUSY, u"Устройство или ресурс занято"},
    {ETXTBSY, u"Текстовый файл занят"},
    {EMFILE, u"Слишком много открытых файлов"},
    {ENFILE, u"Слишком много открытых файлов в системе"},
    {ENOMEM, u"Невозможно выделить память"},
    {ENXIO, u"Нет такого устройства или адреса"},
    {ENODEV, u"Нет такого устройства"},
    {EINVAL, u"Недопустимый аргумент"},
    {EXDEV, u"Неверная ссылка между устройствами"},
    {ESTALE, u"Устаревший дескриптор файла"},
    {EAGAIN, u"Ресурс временно недоступен"},
};

// How many links deep a path is followed before it counts as a loop, as the kernel counts.
constexpr int link_depth_limit = 40;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// The path with every link at its end followed: the file that a write to the path would reach.
// Empty after too many links.
QString followed(const QString& path) {
    QString target = path;
    for (int depth = 0; QFileInfo(target).isSymLink(); ++depth) {
        if (depth == link_depth_limit)
            return {};
        target = QFileInfo(target).symLinkTarget();
    }
    return target;
}

FileWriteResult kind_refused(mode_t mode) {
    if (S_ISDIR(mode))
        return {EISDIR, error_text(EISDIR)};
    if (S_ISFIFO(mode))
        return {0, QStringLiteral("Это именованный канал, а не обычный файл")};
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return {0, QStringLiteral("Это устройство, а не обычный файл")};
    if (S_ISSOCK(mode))
        return {0, QStringLiteral("Это сокет, а не обычный файл")};
    return {};
}

FileWriteResult system_refusal(int error_number) {
    return {error_number, error_text(error_number)};
}

// Why nothing can be written at the path, from its metadata alone; an empty result when nothing
// speaks against it.
FileWriteResult refusal_of_path(const QString& path) {
    if (path.isEmpty())
        return system_refusal(ENOENT);
    const QString target = followed(path);
    if (target.isEmpty())
        return system_refusal(ELOOP);
    struct stat status {};
    if (::stat(native(target).constData(), &status) != 0)
        return errno == ENOENT ? FileWriteResult{} : system_refusal(errno);
    return kind_refused(status.st_mode);
}

// A name for the new file beside the target: hidden, short enough for any folder, and new.
QString new_file_name(const QString& folder, const QString& name) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 8; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(36)]);
    return QStringLiteral("%1/.%2.%3~").arg(folder, name.left(64), suffix);
}

// Opens a new file beside the target, never one that is already there. Returns the descriptor,
// or -1 with errno set.
int open_new_file(const QString& folder, const QString& name, mode_t mode, QString& new_path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        new_path = new_file_name(folder, name);
        const int descriptor =
            ::open(native(new_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

// Writes every byte; returns 0, or the error number of the write that failed.
int write_all(int descriptor, const char* next, qint64 left) {
    while (left > 0) {
        const ssize_t written =
            ::write(descriptor, next, static_cast<std::size_t>(std::min<qint64>(left, 1 << 20)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO;
        next += written;
        left -= written;
    }
    return 0;
}

// The new file as a device for a content writer. Writes are gathered into large blocks, since an
// encoder writes a picture row by row; the first error of the system ends the writing.
class NewFileDevice : public QIODevice {
public:
    explicit NewFileDevice(int descriptor) : descriptor_(descriptor) {
        block_.reserve(block_size);
        open(WriteOnly | Unbuffered);
    }

    bool isSequential() const override { return true; }

    // Writes what is gathered; returns 0, or the error number that ended the writing.
    int write_gathered() {
        if (error_number_ == 0 && !block_.empty())
            error_number_ = write_all(descriptor_, block_.data(), block_.size());
        block_.clear();
        return error_number_;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        if (static_cast<qint64>(block_.size()) + length > block_size)
            write_gathered();
        if (error_number_ != 0)
            return -1;
        if (length >= block_size)
            error_number_ = write_all(descriptor_, data, length);
        else
            block_.insert(block_.end(), data, data + length);
        return error_number_ == 0 ? length : -1;
    }

private:
    static constexpr qint64 block_size = qint64{1} << 20;

    int descriptor_;
    std::vector<char> block_;
    int error_number_ = 0;
};

// Writes, flushes and closes the new file: an empty result, or what stopped it.
// The descriptor is -1 once it is closed.
FileWriteResult fill_and_close(int& descriptor, const ContentWriter& write_content) {
    NewFileDevice device(descriptor);
    const FileWriteResult content = write_content(device);
    int error = device.write_gathered();
    if (error == 0 && content.written() && ::fsync(descriptor) != 0)
        error = errno;
    // A network file system may report a failed write only now.
    const int closed = ::close(descriptor);
    descriptor = -1;
    if (closed != 0 && error == 0 && content.written() && errno != EINTR)
        error = errno;
    if (error != 0)
        return system_refusal(error);
    return content;
}

} // namespace

QString error_text(int error_number) {
    for (const ErrorText& known : error_texts) {
        if (known.error_number == error_number)
            return QString::fromUtf16(known.text);
    }
    return QStringLiteral("Ошибка системы %1: %2")
        .arg(error_number)
        .arg(QString::fromLocal8Bit(std::strerror(error_number)));
}

QString reason_path_cannot_take_file(const QString& path) {
    return refusal_of_path(path).reason;
}

FileWriteResult replace_file(const QString& path, const ContentWriter& write_content) {
    if (FileWriteResult refused = refusal_of_path(path); !refused.written())
        return refused;
    const QFileInfo target(followed(path));
    struct stat old_file {};
    const bool replacing = ::stat(native(target.filePath()).constData(), &old_file) == 0;

    // 1. A new file beside the target, private until it is complete.
    QString new_path;
    int descriptor =
        open_new_file(target.absolutePath(), target.fileName(), replacing ? 0600 : 0666, new_path);
    if (descriptor < 0)
        return system_refusal(errno);
    if (replacing)
        ::fchmod(descriptor, old_file.st_mode & 07777);
    // 2. Every byte written and on the disk. Memory that runs short on the way (the gathering of
    // the bytes, a writer that throws for want of it) costs only the new file.
    const QByteArray native_new_path = native(new_path);
    FileWriteResult filled;
    try {
        filled = fill_and_close(descriptor, write_content);
    } catch (const std::bad_alloc&) {
        if (descriptor >= 0)
            ::close(descriptor);
        ::unlink(native_new_path.constData());
        return system_refusal(ENOMEM);
    }
    if (!filled.written()) {
        ::unlink(native_new_path.constData());
        return filled;
    }
    // 3. The complete file takes the old one's place in one step.
    if (::rename(native_new_path.constData(), native(target.absoluteFilePath()).constData()) != 0) {
        const int error = errno;
        ::unlink(native_new_path.constData());
        return system_refusal(error);
    }
    return {};
}

FileWriteResult replace_file(const QString& path, const QByteArray& bytes) {
    return replace_file(path, [&bytes](QIODevice& device) {
        device.write(bytes);
        return FileWriteResult{};
    });
}

} // namespace platform

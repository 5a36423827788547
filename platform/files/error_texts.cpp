// The reasons why a file was not written, as the window and the command line give them.
#include "platform/files/error_texts.h"

#include <cerrno>
#include <cstring>
#include <sys/resource.h>

namespace platform {

namespace {

// Turns a failed write into a FileWriteResult, and that into words for two audiences. An error
// number from the system goes through system_refusal, which takes its Russian reason from
// error_text; a refusal that a writer makes by itself goes through own_refusal. Either result can
// then go to command_line_reason, which works from the error number and the note, and falls back
// on the Russian reason only when there is neither.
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

} // namespace

QString error_text(int error_number) {
    for (const ErrorText& known : error_texts) {
        if (known.error_number == error_number)
            return QString::fromUtf16(known.text);
    }
    // The number goes in first and the system's words last, so a percent sign in those words is
    // never taken for a placeholder.
    return QStringLiteral("Ошибка системы %1: %2")
        .arg(error_number)
        .arg(QString::fromLocal8Bit(std::strerror(error_number)));
}

FileWriteResult own_refusal(const OwnRefusal& refusal, const QString& detail) {
    QString reason = QString::fromUtf16(refusal.reason);
    QString note = QString::fromUtf8(refusal.note);
    // Null, the default argument, leaves both texts as they stand; an empty detail that is not
    // null still replaces "%1", with nothing.
    if (!detail.isNull()) {
        reason = reason.arg(detail);
        note = note.arg(detail);
    }
    return {refusal.error_number, reason, note};
}

FileWriteResult system_refusal(int error_number) {
    FileWriteResult result{error_number, error_text(error_number), {}};
    rlimit limit{};
    // The soft limit is named only after EFBIG, and only when it can be read and is finite: at
    // 1048576 the reason ends in "1048576 байт". Otherwise the note stays empty.
    if (error_number == EFBIG && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
        limit.rlim_cur != RLIM_INFINITY) {
        result.reason += QStringLiteral(": предел размера файла (ulimit -f) — %1 байт")
                             .arg(static_cast<qulonglong>(limit.rlim_cur));
        result.note = QStringLiteral("ulimit -f: the file size limit is %1 bytes")
                          .arg(static_cast<qulonglong>(limit.rlim_cur));
    }
    return result;
}

QString command_line_reason(const FileWriteResult& result) {
    // With no system error strerror has nothing to tell, so the BMP encoder's write_refused, whose
    // number is 0, gives its note alone.
    if (result.error_number == 0)
        return result.note.isEmpty() ? result.reason : result.note;
    const QString words = QString::fromLocal8Bit(std::strerror(result.error_number));
    return result.note.isEmpty() ? words : QStringLiteral("%1 (%2)").arg(words, result.note);
}

} // namespace platform

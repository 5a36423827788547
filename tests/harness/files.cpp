// Files and folders made for the tests, and the file size limit.
#include "tests/harness/files.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/stat.h>

namespace harness {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray file_content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QByteArray> folder_tree_contents(const QString& folder) {
    QMap<QString, QByteArray> contents;
    const QDir root(folder);
    const auto visit = [&](const auto& self, const QString& path) -> void {
        const QDir::Filters all =
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QString& name : QDir(path).entryList(all, QDir::Name)) {
            const QString entry = path + QLatin1Char('/') + name;
            struct stat status {};
            if (::lstat(native(entry).constData(), &status) != 0)
                continue;
            QByteArray& held = contents[root.relativeFilePath(entry)];
            if (S_ISREG(status.st_mode)) {
                QFile file(entry);
                held = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
            } else if (S_ISDIR(status.st_mode)) {
                held = "<folder>";
                self(self, entry);
            } else if (S_ISLNK(status.st_mode)) {
                held = "<link to " + QFile::encodeName(QFile::symLinkTarget(entry)) + ">";
            } else if (S_ISFIFO(status.st_mode)) {
                held = "<fifo>";
            } else {
                held = "<other>";
            }
        }
    };
    visit(visit, folder);
    return contents;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    old_limit_ = old_limit.rlim_cur;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(bytes), old_limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(old_limit_);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, old_handler_);
}

} // namespace harness

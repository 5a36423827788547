// Writing a whole file so that a failure never costs the file that was there, and saying why a
// write failed: in Russian for the window, in the system's words and our own English ones for
// the command line. Inside the platform; the program never includes this header.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace platform {

// A path is the system's bytes, which need not be UTF-8: a name given on the command line
// reaches the file of exactly that name. A path as Qt shows it (a QString) is taken as UTF-8,
// which it is wherever Qt runs; one that holds U+FFFD is refused, since Qt shows with it bytes
// that are no UTF-8, and the path written would name another file than the one shown.

// What the writing of a whole file came to.
struct FileWriteResult {
    int error_number = 0; // the system's error that stopped the write; 0 when none did
    QString reason;       // why the file was not written, in Russian; empty once it is
    // What the command line adds in its own words: after the system's error, or alone when the
    // writer refused by itself. Empty when the system's error says it all.
    QString note;
    bool written() const { return reason.isEmpty(); }
};

// Why nothing can be written at the path, from what the system tells of its metadata; an empty
// result when nothing speaks against it. Refused are: an existing folder, FIFO, device or socket;
// a file that the user may not write; a file with other names (hard links), which a replaced
// file would no longer share; a link that leads to no file, or that another user made in a
// sticky folder that anyone may write (/tmp), which the kernel too declines to follow for a
// write where it protects links. Other links are followed, and the file they lead to counts.
// What is there is never opened, so that a FIFO without a reader, a device or a file of the
// kernel's cannot block the caller.
FileWriteResult refusal_of_path(const QByteArray& path);
FileWriteResult refusal_of_path(const QString& path);

// The Russian sentence of refusal_of_path, for the file dialogs.
QString reason_path_cannot_take_file(const QString& path);

// Puts the whole new content into the device; returns an empty text once it has, or why it could
// not make the content. A write that the system refuses fails in the device, and its error is
// the reason then. Memory that runs out (std::bad_alloc) is a reason as well.
using ContentWriter = std::function<QString(QIODevice& device)>;

// What a replacement may reach beyond the path itself.
struct ReplacementRules {
    // Where the path is a link, the end in which the name of the file it leads to must end (in
    // any case, as ".png"), so that the link's own name does not decide alone what is written
    // over another file; null for any name.
    const char* linked_name_ending = nullptr;
};

// Makes what the writer puts out the whole new content of the file at the path, unless
// refusal_of_path refuses the path. The content goes into a new file in the same folder first,
// named ".NAME.xxxxxxxx~", which replaces the old file only once every byte is written and on
// the disk, with the old file's mode and, where the user may give them, its owner and group. On
// a failure, and when SIGHUP, SIGINT or SIGTERM ends the process meanwhile, the new file is
// removed and the old file (or none) stays as it was. A file size limit (ulimit -f) fails the
// write with EFBIG instead of ending the process. A link is followed, and the file it leads to
// is replaced, as an editor would.
FileWriteResult replace_file(const QByteArray& path, const ContentWriter& write_content,
                             const ReplacementRules& rules = {});
FileWriteResult replace_file(const QString& path, const ContentWriter& write_content,
                             const ReplacementRules& rules = {});
FileWriteResult replace_file(const QString& path, const QByteArray& bytes);

// The system's error number as a Russian sentence. Numbers outside the common ones are given in
// the system's own words.
QString error_text(int error_number);

// Why the file was not written, for the command line: the system's error as the system words it
// in the current locale, then the note; or the note alone.
QString command_line_reason(const FileWriteResult& result);

} // namespace platform

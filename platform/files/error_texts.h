// Why a file was not written: what the writing of a file came to, the system's errors as Russian
// sentences for the window, and the system's own words for the command line. Inside the
// platform; the program never includes this header.
#pragma once

#include <QString>

namespace platform {

// What the writing of a whole file came to: the one result of every writer, from the encoders to
// the save command and the command line.
struct FileWriteResult {
    int error_number = 0; // the system's error that stopped the write; 0 when none did
    QString reason;       // why the file was not written, in Russian; empty once it is
    // What the command line adds in its own words: after the system's error, or alone when the
    // writer refused by itself. Empty when the system's error says it all.
    QString note;
    bool written() const { return reason.isEmpty(); }
};

// A reason of the writers' own, why a file was not written: the window's Russian sentence, the
// command line's English words, and the system's error that it stands for, if any.
struct OwnRefusal {
    int error_number;
    const char16_t* reason;
    const char* note;
};

// The result of the refusal; the detail, if any, fills the "%1" of both texts.
FileWriteResult own_refusal(const OwnRefusal& refusal, const QString& detail = {});

// The system's error number as a Russian sentence. Numbers outside the common ones are given in
// the system's own words.
QString error_text(int error_number);

// The result of a write that the system's error stopped. A limit on file size is the usual cause
// of EFBIG, and then the reason says how large.
FileWriteResult system_refusal(int error_number);

// Why the file was not written, for the command line: the system's error as the system words it
// in the current locale, then the note; or the note alone.
QString command_line_reason(const FileWriteResult& result);

} // namespace platform

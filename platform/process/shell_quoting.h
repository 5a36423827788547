// Names as the command line's messages show them, quoted as GNU coreutils quote file names in
// theirs (quotearg's shell-escape style): one line, no raw control byte, and a text that a user
// can paste back into a shell to name the very bytes. Inside the process room.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdio>

namespace platform {

// The bytes in single quotes ('photo.png', ''), a single quote in them as '\'' (or the whole in
// double quotes where nothing else needs them: "it's.png"), and every byte that is no printable
// character as an escape of the shell's $'...': 'a'$'\n''b.png', '/x/'$'\377''.png'. Printable
// characters (ü) stay as they are. Beyond what coreutils escape, so do Unicode's format
// characters (U+202E would turn the rest of the line round on a terminal) and its line and
// paragraph separators.
QByteArray shell_quoted(QByteArrayView bytes);

// The same for text from the command line (see text_of_native_name), whose bytes it names.
QString shell_quoted(const QString& text);

// As shell_quoted, but a name that a shell takes as it stands (--folds, photo.png) stays bare.
QString shell_quoted_where_needed(const QString& text);

// shell_quoted, put straight onto the stream without taking any memory: for a line that tells
// of memory that ran out.
void write_shell_quoted(std::FILE* stream, QByteArrayView bytes);

} // namespace platform

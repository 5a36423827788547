// What the command line writes on the standard output and the standard error. Inside the process
// room.
#pragma once

#include "platform/files/native_names.h"

#include <QString>

#include <cstdio>

namespace platform {

// Writes the text as the command line's bytes: a name given in bytes that are no UTF-8 goes out
// as those bytes again (see text_of_native_name).
inline void say(std::FILE* stream, const QString& text) {
    const QByteArray bytes = native_name_of_text(text);
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

} // namespace platform

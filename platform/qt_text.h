// Fixed-length texts turned into what Qt shows: one UTF-16 code unit per character, trailing
// blanks dropped.
#pragma once

#include "platform/fixed_text.h"

#include <QString>

namespace platform {

inline QString shown_text(text_view text) {
    const text_view shown = without_trailing_blanks(text);
    return QString::fromUtf16(shown.data(), static_cast<qsizetype>(shown.size()));
}

} // namespace platform

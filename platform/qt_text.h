// Texts as Qt shows them: fixed-length texts with one UTF-16 code unit per character and trailing
// blanks dropped, and lists in a sentence.
#pragma once

#include "platform/fixed_text.h"

#include <QString>
#include <QStringList>

namespace platform {

inline QString shown_text(text_view text) {
    const text_view shown = without_trailing_blanks(text);
    return QString::fromUtf16(shown.data(), static_cast<qsizetype>(shown.size()));
}

// The items as a sentence lists them: "a, b or c", with the last joint given (" or ", " или ").
inline QString listed(const QStringList& items, const QString& last_joint) {
    QString text;
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (index > 0)
            text += index + 1 == items.size() ? last_joint : QStringLiteral(", ");
        text += items[index];
    }
    return text;
}

} // namespace platform

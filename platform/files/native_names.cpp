// File names as bytes and as text: UTF-8 by its own rules (RFC 3629), other bytes kept apart.
#include "platform/files/native_names.h"

namespace platform {

namespace {

constexpr char16_t first_kept_byte = 0xdc00; // a byte b >= 0x80 becomes first_kept_byte + b

// True only if the byte exists and lies in the range. The default range is that of an ordinary
// continuation byte; a narrower one is passed for the second byte after certain leads.
bool continues(QByteArrayView bytes, qsizetype at, unsigned char lowest = 0x80,
               unsigned char highest = 0xbf) {
    // A character cut off by the end of the name fails here, before anything past the end is read.
    if (at >= bytes.size())
        return false;
    const auto byte = static_cast<unsigned char>(bytes[at]);
    return byte >= lowest && byte <= highest;
}

} // namespace

// The caller must pass a position inside the bytes: the lead byte is read unchecked.
qsizetype utf8_sequence_length(QByteArrayView bytes, qsizetype at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return 1;
    // 0xc0 and 0xc1 are left out because they could start only overlong forms; they fall through
    // to 0, as a stray continuation byte does.
    if (lead >= 0xc2 && lead <= 0xdf)
        return continues(bytes, at + 1) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef) {
        // After 0xe0 a second byte below 0xa0 would be overlong; after 0xed one above 0x9f would
        // encode a surrogate. So the bytes ed b2 80, which would spell U+DC80, become three kept
        // bytes and cannot be confused with a single kept 0x80.
        const unsigned char lowest = lead == 0xe0 ? 0xa0 : 0x80;
        const unsigned char highest = lead == 0xed ? 0x9f : 0xbf;
        return continues(bytes, at + 1, lowest, highest) && continues(bytes, at + 2) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        // Below 0x90 after 0xf0 is overlong; above 0x8f after 0xf4 lies beyond U+10FFFF.
        const unsigned char lowest = lead == 0xf0 ? 0x90 : 0x80;
        const unsigned char highest = lead == 0xf4 ? 0x8f : 0xbf;
        return continues(bytes, at + 1, lowest, highest) && continues(bytes, at + 2) &&
                       continues(bytes, at + 3)
                   ? 4
                   : 0;
    }
    return 0;
}

QString text_of_native_name(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = utf8_sequence_length(bytes, at);
        if (length == 0) {
            // Just one byte is consumed, since the next may start a good character: 61 ff 62
            // becomes "a", U+DCFF, "b".
            text += QChar(char16_t(first_kept_byte + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        text += QString::fromUtf8(bytes.sliced(at, length));
        at += length;
    }
    return text;
}

QByteArray native_name_of_text(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    // Start of the text not yet converted. Whole runs go through toUtf8, so surrogate pairs stay
    // together.
    qsizetype plain_from = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at].unicode();
        if (unit < first_kept_byte + 0x80 || unit > first_kept_byte + 0xff)
            continue;
        // A kept byte is a lone low surrogate: one that follows a high surrogate is half of a
        // character instead.
        if (at > 0 && text[at - 1].isHighSurrogate())
            continue;
        bytes += text.sliced(plain_from, at - plain_from).toUtf8();
        bytes += static_cast<char>(unit - first_kept_byte);
        plain_from = at + 1;
    }
    bytes += text.sliced(plain_from).toUtf8();
    return bytes;
}

} // namespace platform

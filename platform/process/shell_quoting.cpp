// The shell-escape quoting of coreutils' messages, byte by byte, with UTF-8 read as characters.
#include "platform/process/shell_quoting.h"

#include "platform/files/native_names.h"

#include <QChar>

#include <cctype>
#include <cstring>

namespace platform {

namespace {

// One character of the name, or one byte that is no part of any.
struct Piece {
    qsizetype length;
    bool printable;
};

char32_t code_point(QByteArrayView bytes, qsizetype at, qsizetype length) {
    static constexpr unsigned char lead_bits[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    char32_t code = static_cast<unsigned char>(bytes[at]) & lead_bits[length];
    for (qsizetype next = at + 1; next < at + length; ++next)
        code = code << 6 | (static_cast<unsigned char>(bytes[next]) & 0x3f);
    return code;
}

bool printable(char32_t code) {
    if (code < 0x80)
        return code >= 0x20 && code < 0x7f;
    const QChar::Category category = QChar::category(code);
    return QChar::isPrint(code) && category != QChar::Separator_Line &&
           category != QChar::Separator_Paragraph;
}

Piece piece_at(QByteArrayView bytes, qsizetype at) {
    const qsizetype length = utf8_sequence_length(bytes, at);
    if (length == 0)
        return {1, false};
    return {length, printable(code_point(bytes, at, length))};
}

// The characters that a shell takes as something else than themselves, anywhere in a word; a
// name with one is quoted. "#" and "~" are so only at its start, "{" and "}" only alone.
bool shell_special(QByteArrayView bytes, qsizetype at) {
    const char byte = bytes[at];
    if (byte == '#' || byte == '~')
        return at == 0;
    if (byte == '{' || byte == '}')
        return bytes.size() == 1;
    return byte != '\0' && std::strchr(" !\"$&'()*;<=>?[\\^`|", byte) != nullptr;
}

// Whether the character stands for itself within double quotes as well as within single ones.
bool plain_in_double_quotes(QByteArrayView bytes, qsizetype at, const Piece& piece) {
    if (!piece.printable)
        return false;
    const char byte = bytes[at];
    if (piece.length > 1 || std::isalnum(static_cast<unsigned char>(byte)) ||
        std::strchr("%+,-./:@]_ '", byte) != nullptr)
        return true;
    return (byte == '#' || byte == '~' || byte == '{' || byte == '}') && shell_special(bytes, at);
}

// Whether the name goes in double quotes: where it holds a single quote and nothing else that
// double quotes would take as special ("it's here.png"), they are shorter than '\''.
bool fits_double_quotes(QByteArrayView bytes) {
    bool single_quote = false;
    for (qsizetype at = 0; at < bytes.size();) {
        const Piece piece = piece_at(bytes, at);
        if (!plain_in_double_quotes(bytes, at, piece))
            return false;
        single_quote |= bytes[at] == '\'';
        at += piece.length;
    }
    return single_quote;
}

// The escape of one byte within $'...': a letter for the usual controls, else three octal digits.
template <typename Put>
void put_escape(unsigned char byte, Put&& put) {
    static constexpr char letters[] = "abtnvfr"; // bytes 7 to 13
    put('\\');
    if (byte >= 7 && byte <= 13) {
        put(letters[byte - 7]);
        return;
    }
    put(static_cast<char>('0' + (byte >> 6)));
    put(static_cast<char>('0' + ((byte >> 3) & 7)));
    put(static_cast<char>('0' + (byte & 7)));
}

template <typename Put>
void put_quoted(QByteArrayView bytes, Put&& put) {
    if (fits_double_quotes(bytes)) {
        put('"');
        for (const char byte : bytes)
            put(byte);
        put('"');
        return;
    }
    put('\'');
    bool escaping = false; // within $'...'
    for (qsizetype at = 0; at < bytes.size();) {
        const Piece piece = piece_at(bytes, at);
        if (!piece.printable) {
            if (!escaping) {
                put('\'');
                put('$');
                put('\'');
            }
            escaping = true;
            for (qsizetype next = at; next < at + piece.length; ++next)
                put_escape(static_cast<unsigned char>(bytes[next]), put);
        } else if (bytes[at] == '\'') {
            // Closes whatever quotes are open, and opens single ones again.
            put('\'');
            put('\\');
            put('\'');
            put('\'');
            escaping = false;
        } else {
            if (escaping) {
                put('\'');
                put('\'');
            }
            escaping = false;
            for (qsizetype next = at; next < at + piece.length; ++next)
                put(bytes[next]);
        }
        at += piece.length;
    }
    put('\'');
}

bool needs_quotes(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return true;
    for (qsizetype at = 0; at < bytes.size();) {
        const Piece piece = piece_at(bytes, at);
        if (!piece.printable || shell_special(bytes, at))
            return true;
        at += piece.length;
    }
    return false;
}

} // namespace

QByteArray shell_quoted(QByteArrayView bytes) {
    QByteArray quoted;
    quoted.reserve(bytes.size() + 2);
    put_quoted(bytes, [&quoted](char byte) { quoted += byte; });
    return quoted;
}

QString shell_quoted(const QString& text) {
    return text_of_native_name(shell_quoted(QByteArrayView(native_name_of_text(text))));
}

QString shell_quoted_where_needed(const QString& text) {
    const QByteArray bytes = native_name_of_text(text);
    return needs_quotes(bytes) ? shell_quoted(text) : text;
}

void write_shell_quoted(std::FILE* stream, QByteArrayView bytes) {
    put_quoted(bytes, [stream](char byte) { std::fputc(byte, stream); });
}

} // namespace platform

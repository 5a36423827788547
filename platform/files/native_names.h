// File names as the system has them, bytes that need not be UTF-8, carried as text without a
// byte lost. Inside the platform; the program never includes this header.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

// The bytes as text: UTF-8 is read as UTF-8, and each byte that is no part of it becomes one of
// the lone low surrogates U+DC80 to U+DCFF, which no text read from UTF-8 holds. So different
// bytes give different texts, and a name from the command line can pass through code that
// speaks QString (the option parser, the program's file name) to reach the file of exactly that
// name.
QString text_of_native_name(QByteArrayView bytes);

// The bytes again, from text_of_native_name's text or any other: UTF-8, with each of those
// surrogates its byte.
QByteArray native_name_of_text(QStringView text);

// The length of the well-formed UTF-8 sequence of one character that starts at the byte; 0 for
// a byte that starts none. Overlong forms, surrogates and code points beyond U+10FFFF are not
// well formed.
qsizetype utf8_sequence_length(QByteArrayView bytes, qsizetype at);

} // namespace platform

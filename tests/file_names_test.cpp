// File names as the system's bytes carried as text: every name comes back byte for byte, names
// that differ stay different, and UTF-8 reads as UTF-8.
#include "platform/files/native_names.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

struct Name {
    const char* what;
    QByteArray bytes;
    bool utf8 = false; // well-formed UTF-8 throughout
};

const Name names[] = {
    {"plain", "dragon.png", true},
    {"Cyrillic", "дракон.bmp", true},
    {"a character beyond 16 bits", "\xf0\x9f\x90\x89.png", true},
    {"U+10080, whose low surrogate looks like a kept byte", "\xf0\x90\x82\x80.png", true},
    {"U+FFFD itself", "x\xef\xbf\xbd.png", true},
    {"a lone byte 0xff", "x\xff.png"},
    {"Latin-1", "caf\xe9.png"},
    {"a sequence cut short", "x\xd0.png"},
    {"a sequence cut short at the end", "x\xe2\x82"},
    {"an overlong slash", "\xc0\xaf.png"},
    {"an overlong three-byte form", "\xe0\x80\xaf"},
    {"an encoded surrogate", "\xed\xa0\x80.png"},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
    {"a continuation byte alone", "\x80"},
    {"every high byte",
     [] {
         QByteArray all;
         for (int byte = 0x80; byte <= 0xff; ++byte)
             all += static_cast<char>(byte);
         return all;
     }()},
};

TEST(FileNames, EveryNameComesBackByteForByte) {
    for (const Name& name : names) {
        SCOPED_TRACE(name.what);
        const QString text = platform::text_of_native_name(name.bytes);
        EXPECT_EQ(platform::native_name_of_text(text), name.bytes);
    }
}

TEST(FileNames, NamesThatDifferStayDifferent) {
    // Qt's own reading gives one text for the byte 0xff and for U+FFFD; these two must differ.
    QSet<QString> texts;
    for (const Name& name : names)
        texts.insert(platform::text_of_native_name(name.bytes));
    EXPECT_EQ(texts.size(), static_cast<qsizetype>(std::size(names)));
    EXPECT_EQ(QString::fromUtf8("x\xff.png"), QString::fromUtf8("x\xef\xbf\xbd.png"));
}

TEST(FileNames, Utf8ReadsAsUtf8AndOtherBytesAsNoCharacter) {
    for (const Name& name : names) {
        SCOPED_TRACE(name.what);
        const QString text = platform::text_of_native_name(name.bytes);
        if (name.utf8) {
            EXPECT_EQ(text, QString::fromUtf8(name.bytes));
            continue;
        }
        // The bytes that are no UTF-8 show as no character of any text, and nothing else moves.
        EXPECT_FALSE(text.isValidUtf16());
        EXPECT_TRUE(text.endsWith(QStringLiteral(".png")) == name.bytes.endsWith(".png"));
    }
    EXPECT_EQ(platform::text_of_native_name("x\xff.png"),
              QStringLiteral("x") + QChar(0xdcff) + QStringLiteral(".png"));
}

} // namespace

// Picture files on the real platform layer: the format by the name, the pixels that a BMP and a
// PNG hold, and failures that leave an existing file as it was and nothing beside it.
#include "platform/files/file_replacement.h"
#include "platform/files/picture_file.h"
#include "tests/harness/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <sys/resource.h>

namespace {

using namespace harness;

// A picture whose every pixel differs from its neighbours, in an odd size, so that a row or a
// colour channel out of place shows.
QImage test_picture() {
    QImage picture(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y) & 0xff, (y * 11 + 3 * x) & 0xff, (x ^ y) * 5));
    return picture;
}

QStringList files_in(const QTemporaryDir& directory) {
    return QDir(directory.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(PictureFile, FormatFollowsTheExtensionInAnyCase) {
    struct Case {
        const char* name;
        const char* format; // the format's suffix; null: none
    };
    const Case cases[] = {
        {"dragon.bmp", "bmp"},   {"dragon.BMP", "bmp"},    {"a/b.c/dragon.Bmp", "bmp"},
        {"dragon.png", "png"},   {"dragon.PNG", "png"},    {".png", "png"},
        {"dragon.gif", nullptr}, {"dragon", nullptr},      {"dragon.bmp.txt", nullptr},
        {"dragonbmp", nullptr},  {"dragon.pngx", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::PictureFormat* format =
            platform::picture_format_named_by(QString::fromUtf8(c.name));
        EXPECT_STREQ(format != nullptr ? format->suffix : "none",
                     c.format != nullptr ? c.format : "none");
    }
}

TEST(PictureFile, WritesEveryPixelAsBmpOrPng) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QImage picture = test_picture();
    for (const char* name : {"picture.bmp", "picture.png", "PICTURE.PNG"}) {
        SCOPED_TRACE(name);
        const QString path = directory.filePath(QString::fromUtf8(name));
        const platform::FileWriteResult result =
            platform::write_picture_file(picture, path, platform::picture_format_for(path));
        ASSERT_TRUE(result.written()) << result.reason.toStdString();
        EXPECT_TRUE(result.reason.isEmpty());
        const QByteArray bytes = file_content(path);
        if (QString::fromUtf8(name).endsWith(QStringLiteral(".bmp"))) {
            // An uncompressed BMP of 24 bits per pixel, as the save command writes.
            ASSERT_GE(bytes.size(), 54);
            EXPECT_TRUE(bytes.startsWith("BM"));
            EXPECT_EQ(bytes[28], 24);
            EXPECT_EQ(bytes[30], 0);
        } else {
            EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        }
        const QImage read(path);
        ASSERT_EQ(read.size(), picture.size());
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), picture);
    }
    // Nothing but the pictures, and a second write replaces the first.
    EXPECT_EQ(files_in(directory).size(), 3);
    const QString again = directory.filePath(QStringLiteral("picture.bmp"));
    QImage other = test_picture();
    other.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(platform::write_picture_file(other, again, platform::bmp_format()).written());
    EXPECT_EQ(QImage(again).convertToFormat(QImage::Format_RGB32), other);
    EXPECT_EQ(files_in(directory).size(), 3);
}

TEST(PictureFile, FailureKeepsAnExistingFileAndLeavesNothingBeside) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QByteArray old_content = "an older picture that must survive";
    const QString plain_file = directory.filePath(QStringLiteral("plain-file"));
    const QString old_bmp = directory.filePath(QStringLiteral("old.bmp"));
    const QString old_png = directory.filePath(QStringLiteral("old.png"));
    for (const QString& path : {plain_file, old_bmp, old_png})
        ASSERT_TRUE(write_file(path, old_content));
    QImage large(800, 600, QImage::Format_RGB32);
    large.fill(qRgb(127, 127, 127));
    for (int x = 0; x < large.width(); ++x)
        for (int y = x % 7; y < large.height(); y += 7)
            large.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x * y) & 0xff));

    struct Failing {
        const char* what;
        QString path;
        QImage picture;
        rlim_t file_size_limit; // 0: none
        int error_number;       // the system's error that stops the write; 0: none of it
    };
    const Failing cases[] = {
        {"no picture", directory.filePath(QStringLiteral("new.bmp")), QImage(), 0, 0},
        {"a folder that is a file", plain_file + QStringLiteral("/picture.bmp"), large, 0, ENOTDIR},
        {"a folder nobody may create files in", QStringLiteral("/proc/dragon-picture.png"), large,
         0, ENOENT},
        {"the file size limit reached halfway through a BMP", old_bmp, large, 64 * 1024, EFBIG},
        {"the file size limit reached halfway through a PNG", old_png, large, 4 * 1024, EFBIG},
    };
    for (const Failing& failing : cases) {
        SCOPED_TRACE(failing.what);
        std::optional<platform::FileWriteResult> result;
        {
            std::optional<FileSizeLimit> limit;
            if (failing.file_size_limit != 0)
                limit.emplace(failing.file_size_limit);
            result = platform::write_picture_file(failing.picture, failing.path,
                                                  platform::picture_format_for(failing.path));
        }
        EXPECT_FALSE(result->written());
        EXPECT_FALSE(result->reason.isEmpty());
        EXPECT_EQ(result->error_number, failing.error_number) << result->reason.toStdString();
    }
    for (const QString& path : {plain_file, old_bmp, old_png})
        EXPECT_EQ(file_content(path), old_content) << path.toStdString();
    EXPECT_EQ(files_in(directory),
              (QStringList{QStringLiteral("old.bmp"), QStringLiteral("old.png"),
                           QStringLiteral("plain-file")}));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/dragon-picture.png")));
}

// Memory that runs short while a PNG is encoded costs neither the old file nor leaves a new one.
// In a process of its own, started afresh, so that the limit binds the encoder's allocations (see
// png_encoder_test).
TEST(PictureFile, MemoryRunningShortKeepsAnExistingFileAndLeavesNothingBeside) {
    if (!address_space_can_be_limited())
        GTEST_SKIP() << "the sanitizers' own memory cannot live under a limit";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString old_png = directory.filePath(QStringLiteral("old.png"));
    const QByteArray old_content = "an older picture that must survive";
    ASSERT_TRUE(write_file(old_png, old_content));
    const auto write_under_limit = [&] {
        // Noise, which compresses to more than its pixels, and room for far less.
        QImage noise(2000, 1500, QImage::Format_RGB32);
        std::uint32_t state = 12345;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                state = state * 1664525u + 1013904223u;
                noise.setPixel(x, y, 0xff000000u | state >> 8);
            }
        platform::FileWriteResult result;
        {
            const AddressSpaceLimit limit(2 << 20);
            result = platform::write_picture_file(noise, old_png, platform::png_format());
        }
        const bool failed_for_memory =
            !result.written() && result.error_number == ENOMEM && !result.reason.isEmpty();
        const bool kept = file_content(old_png) == old_content &&
                          files_in(directory) == QStringList{QStringLiteral("old.png")};
        // _Exit runs no destructor, so the folder goes first.
        directory.remove();
        std::_Exit(!failed_for_memory ? 1 : kept ? 0 : 2);
    };
    // The process runs this test afresh up to here, in a folder of its own, checks there and
    // removes it.
    EXPECT_EXIT(write_under_limit(), testing::ExitedWithCode(0), "")
        << "1: not the failure for want of memory, 2: the old file changed or a new one is left";
}

// A writer that runs out of memory on the way costs only the new file, whatever it throws from.
TEST(PictureFile, AWriterThatThrowsForWantOfMemoryLeavesTheOldFile) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("old.png"));
    const QByteArray old_content = "an older picture that must survive";
    ASSERT_TRUE(write_file(path, old_content));
    const platform::FileWriteResult result = platform::replace_file(path, [](QIODevice& device) {
        device.write("half of a new picture");
        throw std::bad_alloc();
        return platform::FileWriteResult{};
    });
    EXPECT_FALSE(result.written());
    EXPECT_EQ(result.error_number, ENOMEM);
    EXPECT_EQ(file_content(path), old_content);
    EXPECT_EQ(files_in(directory), QStringList{QStringLiteral("old.png")});
}

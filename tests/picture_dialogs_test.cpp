// The save and print dialogs as a user meets them twice in a run: a name whose suffix names no
// format that the program writes is refused with a box that lists the suffixes, and nothing is
// written; and each dialog starts in the folder where the last picture was saved or printed.
#include "platform/files/picture_file.h"
#include "platform/window_services.h"
#include "tests/harness/drawing.h"
#include "tests/harness/files.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/picture_commands.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

using namespace harness;

QStringList entries_of(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

class PictureDialogs : public ProgramFrameTest {
protected:
    void SetUp() override { give_surface(64, 48); }
};

// photo.jpg, typed with the BMP filter chosen, would be a BMP under a JPEG's name. Every name
// whose suffix is none of the picture formats' is refused, whichever filter is chosen and however
// the name is spelt; the box names every suffix that the program writes, the dialog stays open,
// and no file appears.
TEST_F(PictureDialogs, SaveRefusesANameWhoseSuffixNamesAnotherFormat) {
    const char* const names[] = {"photo.jpg",      "photo.JPEG",      "other.picture", "version1.2",
                                 "archive.tar.gz", "picture.bmp.txt", "фото.gif"};
    for (const char* name : names) {
        for (int filter = 0; filter < save_filters.size(); ++filter) {
            SCOPED_TRACE(testing::Message() << name << " with filter " << filter);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const SaveDialogRun run =
                run_save_command(folder.path(), QString::fromUtf8(name), QMessageBox::Ok, filter);
            ASSERT_TRUE(run.question.has_value()) << "no box for the name";
            EXPECT_EQ(run.question->title, QStringLiteral("Сохранить"));
            EXPECT_TRUE(run.question->text.contains(QString::fromUtf8(name)))
                << run.question->text.toStdString();
            for (const platform::PictureFormat& format : platform::picture_formats())
                EXPECT_TRUE(
                    run.question->text.contains(QLatin1Char('.') + QLatin1String(format.suffix)))
                    << format.suffix << " missing from: " << run.question->text.toStdString();
            EXPECT_TRUE(run.still_open_after_answer)
                << "the dialog closed instead of asking for another name";
            EXPECT_EQ(entries_of(folder.path()), QStringList());
        }
    }
}

// Saved in one folder, printed to a file in another: the next save dialog starts where the last
// picture went, and so does the print dialog's output file, under the name that Qt offers.
TEST_F(PictureDialogs, DialogsStartWhereTheLastPictureWent) {
    QTemporaryDir saved_in;
    QTemporaryDir printed_in;
    ASSERT_TRUE(saved_in.isValid() && printed_in.isValid());
    const QString saved_folder = QFileInfo(saved_in.path()).canonicalFilePath();
    const QString printed_folder = QFileInfo(printed_in.path()).canonicalFilePath();

    const SaveDialogRun first =
        run_save_command(saved_folder, QStringLiteral("first.png"), QMessageBox::Yes);
    ASSERT_FALSE(first.question.has_value()) << first.question->text.toStdString();
    ASSERT_TRUE(QFileInfo::exists(QDir(saved_folder).filePath(QStringLiteral("first.png"))));

    // A name without a folder goes into the folder that the dialog starts in.
    const SaveDialogRun second =
        run_save_command({}, QStringLiteral("second.bmp"), QMessageBox::Yes);
    EXPECT_EQ(second.starting_folder, saved_folder);
    EXPECT_TRUE(QFileInfo::exists(QDir(saved_folder).filePath(QStringLiteral("second.bmp"))));

    const PrintDialogRun printed =
        run_print_command(QDir(printed_folder).filePath(QStringLiteral("page.pdf")));
    EXPECT_EQ(printed.boxes_after, Boxes{});
    const QString offered = printed.offered_file;
    EXPECT_EQ(QFileInfo(offered).absolutePath(), saved_folder) << offered.toStdString();
    EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("dragon.pdf"));
    ASSERT_TRUE(QFileInfo::exists(QDir(printed_folder).filePath(QStringLiteral("page.pdf"))));

    EXPECT_EQ(QFileInfo(run_print_command(std::nullopt).offered_file).absolutePath(),
              printed_folder);
    const SaveDialogRun third = run_save_command({}, QStringLiteral("third.bmp"), QMessageBox::Yes);
    EXPECT_EQ(third.starting_folder, printed_folder);
    EXPECT_TRUE(QFileInfo::exists(QDir(printed_folder).filePath(QStringLiteral("third.bmp"))));
}

} // namespace

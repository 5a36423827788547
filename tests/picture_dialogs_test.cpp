// The save and print dialogs as a user meets them twice in a run: a name whose suffix names no
// format that the program writes is refused with a box that lists the suffixes, and nothing is
// written; and each dialog starts in the folder where the last picture was saved or printed.
#include "platform/files/picture_file.h"
#include "platform/window_services.h"
#include "tests/command_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTemporaryDir>

#include <optional>

namespace {

using command_support::run_save_command;
using command_support::SaveDialogRun;

// Runs command_print and reads the output file that its dialog offers; then prints to the given
// file, or cancels without one.
QString run_print(const std::optional<QString>& pdf_path) {
    QString offered;
    test_support::act_on_next_modal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << "no print dialog";
            auto* file_field = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(file_field, nullptr) << "no output file in the print dialog";
            offered = file_field->text();
            if (pdf_path) {
                file_field->setText(*pdf_path);
                dialog->accept();
            }
        },
        [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    command_print(0);
    return offered;
}

QStringList entries_of(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

class PictureDialogs : public command_support::FrameWithDrawingWindow {
protected:
    void SetUp() override { command_support::give_surface(64, 48); }
};

// photo.jpg, typed with the BMP filter chosen, would be a BMP under a JPEG's name. Every name
// whose suffix is none of the picture formats' is refused, whichever filter is chosen and however
// the name is spelt; the box names every suffix that the program writes, the dialog stays open,
// and no file appears.
TEST_F(PictureDialogs, SaveRefusesANameWhoseSuffixNamesAnotherFormat) {
    const char* const names[] = {"photo.jpg",      "photo.JPEG",      "other.picture", "version1.2",
                                 "archive.tar.gz", "picture.bmp.txt", "фото.gif"};
    for (const char* name : names) {
        for (int filter = 0; filter < command_support::save_filters.size(); ++filter) {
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

    const QString offered = run_print(QDir(printed_folder).filePath(QStringLiteral("page.pdf")));
    EXPECT_EQ(QFileInfo(offered).absolutePath(), saved_folder) << offered.toStdString();
    EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("dragon.pdf"));
    ASSERT_TRUE(QFileInfo::exists(QDir(printed_folder).filePath(QStringLiteral("page.pdf"))));

    EXPECT_EQ(QFileInfo(run_print(std::nullopt)).absolutePath(), printed_folder);
    const SaveDialogRun third = run_save_command({}, QStringLiteral("third.bmp"), QMessageBox::Yes);
    EXPECT_EQ(third.starting_folder, printed_folder);
    EXPECT_TRUE(QFileInfo::exists(QDir(printed_folder).filePath(QStringLiteral("third.bmp"))));
}

} // namespace

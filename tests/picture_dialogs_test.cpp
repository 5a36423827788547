// The save and print dialogs as a user meets them twice in a run: a name whose suffix names no
// format that the program writes is refused with a box that lists the suffixes, and nothing is
// written; and each dialog starts in the folder where the last picture was saved or printed.
#include "platform/files/picture_file.h"
#include "platform/frame/frame.h"
#include "platform/window_services.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

constexpr std::int32_t drawing_unit = 10;

struct ShownBox {
    QString title;
    QString text;
};

// What one run of "Сохранить" showed: the folder that its dialog opened in, the box that a name
// brought up, and whether the dialog was still open after the box.
struct SaveRun {
    QString folder;
    std::optional<ShownBox> box;
    bool still_open = false;
};

// Runs command_save, types the name into its dialog and presses Enter; a box that comes up is read
// and closed, and a dialog left open is cancelled.
SaveRun run_save(const QString& typed_name) {
    SaveRun run;
    bool done = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(test_support::wait_for_modal());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no save dialog";
            done = true;
            return;
        }
        run.folder = QDir(dialog->directory()).absolutePath();
        auto* name_field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name_field == nullptr) {
            ADD_FAILURE() << "no file name field";
            dialog->reject();
            done = true;
            return;
        }
        dialog->activateWindow();
        name_field->setFocus();
        EXPECT_TRUE(test_support::wait_until([&] { return name_field->hasFocus(); }));
        name_field->setText(typed_name);
        QTimer::singleShot(0, [&, dialog] {
            auto* box = qobject_cast<QMessageBox*>(test_support::wait_for_modal(500));
            if (box == nullptr || box == static_cast<QWidget*>(dialog))
                return;
            run.box = ShownBox{box->windowTitle(), box->text()};
            box->buttons().constFirst()->click();
        });
        QTest::keyClick(name_field, Qt::Key_Return);
        run.still_open = dialog->isVisible();
        if (dialog->isVisible())
            dialog->reject();
        done = true;
    });
    command_save(0);
    EXPECT_TRUE(test_support::wait_until([&] { return done; }));
    return run;
}

// Runs command_print and reads the output file that its dialog offers; then prints to the given
// file, or cancels without one.
QString run_print(const std::optional<QString>& pdf_path) {
    QString offered;
    bool done = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(test_support::wait_for_modal());
        auto* file_field =
            dialog != nullptr ? dialog->findChild<QLineEdit*>(QStringLiteral("filename")) : nullptr;
        if (file_field == nullptr) {
            ADD_FAILURE() << "no print dialog with an output file";
            if (dialog != nullptr)
                dialog->reject();
            done = true;
            return;
        }
        offered = file_field->text();
        if (pdf_path) {
            file_field->setText(*pdf_path);
            dialog->accept();
        } else {
            dialog->reject();
        }
        done = true;
    });
    command_print(0);
    EXPECT_TRUE(test_support::wait_until([&] { return done; }));
    return offered;
}

QStringList entries_of(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

class PictureDialogsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (platform::frame() == nullptr) {
            menu_setup_hook();
            platform::create_frame();
            platform::show_frame();
        }
        open_graphics_window(drawing_unit, u"user", u"Дракон");
        activate_window(drawing_unit);
        ASSERT_TRUE(test_support::configure_surface(64, 48));
    }
};

// photo.jpg, typed with the BMP filter chosen, would be a BMP under a JPEG's name. Every name
// whose suffix is none of the picture formats' is refused, whichever way it is spelt; the box
// names every suffix that the program writes, the dialog stays open, and no file appears.
TEST_F(PictureDialogsTest, SaveRefusesANameWhoseSuffixNamesAnotherFormat) {
    const char* const names[] = {"photo.jpg",      "photo.JPEG",      "other.picture", "version1.2",
                                 "archive.tar.gz", "picture.bmp.txt", "фото.gif"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const SaveRun run = run_save(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(run.box.has_value()) << "no box for the name";
        EXPECT_EQ(run.box->title, QStringLiteral("Сохранить"));
        EXPECT_TRUE(run.box->text.contains(QString::fromUtf8(name))) << run.box->text.toStdString();
        for (const platform::PictureFormat& format : platform::picture_formats())
            EXPECT_TRUE(run.box->text.contains(QLatin1Char('.') + QLatin1String(format.suffix)))
                << format.suffix << " missing from: " << run.box->text.toStdString();
        EXPECT_TRUE(run.still_open) << "the dialog closed instead of asking for another name";
        EXPECT_EQ(entries_of(folder.path()), QStringList());
    }
}

// The names that say a format, or say none, are still written as before.
TEST_F(PictureDialogsTest, SaveTakesNamesOfItsFormatsAndNamesWithoutSuffix) {
    const char* const names[] = {"dragon", "named.png", "LOUD.BMP"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const SaveRun run = run_save(folder.filePath(QString::fromUtf8(name)));
        EXPECT_FALSE(run.box.has_value()) << run.box->text.toStdString();
        EXPECT_FALSE(run.still_open);
        const QStringList written = entries_of(folder.path());
        ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
        EXPECT_NE(platform::picture_format_named_by(written.constFirst()), nullptr)
            << written.constFirst().toStdString();
    }
}

// Saved in one folder, printed to a file in another: the next save dialog starts where the last
// picture went, and so does the print dialog's output file, under the name that Qt offers.
TEST_F(PictureDialogsTest, DialogsStartWhereTheLastPictureWent) {
    QTemporaryDir saved_in;
    QTemporaryDir printed_in;
    ASSERT_TRUE(saved_in.isValid() && printed_in.isValid());
    const QString saved_folder = QFileInfo(saved_in.path()).canonicalFilePath();
    const QString printed_folder = QFileInfo(printed_in.path()).canonicalFilePath();

    const SaveRun first = run_save(QDir(saved_folder).filePath(QStringLiteral("first.png")));
    ASSERT_FALSE(first.box.has_value()) << first.box->text.toStdString();
    ASSERT_TRUE(QFileInfo::exists(QDir(saved_folder).filePath(QStringLiteral("first.png"))));

    // A name without a folder goes into the folder that the dialog starts in.
    const SaveRun second = run_save(QStringLiteral("second.bmp"));
    EXPECT_EQ(second.folder, saved_folder);
    EXPECT_TRUE(QFileInfo::exists(QDir(saved_folder).filePath(QStringLiteral("second.bmp"))));

    const QString offered = run_print(QDir(printed_folder).filePath(QStringLiteral("page.pdf")));
    EXPECT_EQ(QFileInfo(offered).absolutePath(), saved_folder) << offered.toStdString();
    EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("dragon.pdf"));
    ASSERT_TRUE(QFileInfo::exists(QDir(printed_folder).filePath(QStringLiteral("page.pdf"))));

    EXPECT_EQ(QFileInfo(run_print(std::nullopt)).absolutePath(), printed_folder);
    EXPECT_EQ(run_save(QStringLiteral("third.bmp")).folder, printed_folder);
    EXPECT_TRUE(QFileInfo::exists(QDir(printed_folder).filePath(QStringLiteral("third.bmp"))));
}

} // namespace

// "Сохранить" and "Печать" as a user meets them.
#include "tests/harness/picture_commands.h"

#include "platform/window_services.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>

namespace harness {

const QStringList save_filters{QStringLiteral("Bitmap Files(*.bmp)"),
                               QStringLiteral("PNG Files(*.png)"),
                               QStringLiteral("SVG Files(*.svg)")};

void choose_filter(QFileDialog& dialog, int index) {
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    while (combo->currentIndex() < index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_NE(combo->currentIndex(), before);
    }
    while (combo->currentIndex() > index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, Qt::Key_Up);
        ASSERT_NE(combo->currentIndex(), before);
    }
}

namespace {

// A look at a box that answers it with the button, or, for a box that only tells, its one button.
Script answer_with(QMessageBox::StandardButton answer) {
    return [answer](QWidget* window) {
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            QAbstractButton* button = box->button(answer);
            (button != nullptr ? button : box->buttons().constFirst())->click();
        }
    };
}

// Types the name into the save dialog's field and presses Enter, answering the box that may come.
void type_name(SaveDialogRun& run, QFileDialog& dialog, const QString& typed_name,
               QMessageBox::StandardButton answer) {
    auto* name_edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name_edit, nullptr) << "no file name field";
    // The field has the focus while a user types in it; Qt's dialog leaves the text alone only
    // then.
    dialog.activateWindow();
    name_edit->setFocus();
    EXPECT_TRUE(wait_until([&] { return name_edit->hasFocus(); }));
    name_edit->setText(typed_name);
    const Boxes questions =
        boxes_shown_by([&] { QTest::keyClick(name_edit, Qt::Key_Return); }, answer_with(answer));
    EXPECT_LE(questions.size(), 1u) << "one question for one name";
    if (!questions.empty())
        run.question = questions.front();
}

// Runs the command with the script acting on its dialog, and returns the boxes that came once the
// dialog had closed.
Boxes run_with_dialog(void (*command)(std::int32_t), const Script& script) {
    std::optional<BoxWatch> after;
    act_on_next_modal(
        [&](QWidget* dialog) {
            script(dialog);
            after.emplace();
        },
        reject_dialog);
    command(0);
    return after ? after->boxes() : Boxes{};
}

} // namespace

SaveDialogRun run_save_command(const QString& directory, const QString& typed_name,
                               QMessageBox::StandardButton answer, int filter_index) {
    SaveDialogRun run;
    run.boxes_after = run_with_dialog(command_save, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "no save dialog";
        run.title = dialog->windowTitle();
        run.filters = dialog->nameFilters();
        run.selected_filter = dialog->selectedNameFilter();
        run.suffix = dialog->defaultSuffix();
        run.starting_folder = QDir(dialog->directory()).absolutePath();
        if (!directory.isEmpty())
            dialog->setDirectory(directory);
        if (filter_index != 0)
            choose_filter(*dialog, filter_index);
        type_name(run, *dialog, typed_name, answer);
        run.still_open_after_answer = dialog->isVisible();
        if (dialog->isVisible())
            dialog->reject();
    });
    return run;
}

namespace {

// Chooses the page's orientation in the print dialog's page setup, which its "Properties" button
// opens, and closes the page setup with its OK.
void choose_orientation(QPrintDialog& dialog, QPageLayout::Orientation orientation) {
    auto* properties = dialog.findChild<QAbstractButton*>(QStringLiteral("properties"));
    ASSERT_NE(properties, nullptr) << "no \"Properties\" in the print dialog";
    ASSERT_TRUE(properties->isEnabled());
    const QString name = orientation == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                               : QStringLiteral("portrait");
    act_on_next_modal(
        [&](QWidget* page_setup) {
            auto* button = page_setup->findChild<QAbstractButton*>(name);
            ASSERT_NE(button, nullptr) << "no " << name.toStdString() << " in the page setup";
            button->click();
            ASSERT_TRUE(button->isChecked());
            qobject_cast<QDialog*>(page_setup)->accept();
        },
        reject_dialog);
    properties->click();
}

} // namespace

PrintDialogRun run_print_command(const std::optional<QString>& pdf_path,
                                 std::optional<QPageLayout::Orientation> chosen_orientation) {
    PrintDialogRun run;
    run.boxes_after = run_with_dialog(command_print, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "no print dialog";
        run.dialog.class_name = dialog->metaObject()->className();
        run.dialog.title = dialog->windowTitle();
        run.offered_orientation = dialog->printer()->pageLayout().orientation();
        auto* file_field = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(file_field, nullptr) << "no output file in the print dialog";
        run.offered_file = file_field->text();
        if (chosen_orientation)
            choose_orientation(*dialog, *chosen_orientation);
        if (pdf_path) {
            file_field->setText(*pdf_path);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    return run;
}

QPrinter& pdf_printer(QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return printer;
}

} // namespace harness

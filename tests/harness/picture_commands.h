// "Сохранить" and "Печать" as a user meets them: the save dialog and the print dialog driven
// through their own fields, with what they showed and the boxes that came after them.
#pragma once

#include "tests/harness/modal_windows.h"

#include <QMessageBox>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <optional>

class QFileDialog;
class QPrinter;

namespace harness {

// The save dialog's filters, as the program offers them.
extern const QStringList save_filters;

// Chooses a filter of the save dialog as a user does: its combo box, by keyboard.
void choose_filter(QFileDialog& dialog, int index);

// Runs command_save and drives its dialog: types the name and presses Enter, answering the
// question that may come (about an existing file, or a refused name) with the given button. An
// empty directory leaves the dialog in the folder that it starts in.
struct SaveDialogRun {
    QString title;
    QString starting_folder; // the dialog's, before the run chose another
    QStringList filters;
    QString selected_filter;
    QString suffix;
    std::optional<ShownBox> question;
    bool still_open_after_answer = false;
    Boxes boxes_after; // once the dialog has closed
};

SaveDialogRun run_save_command(const QString& directory, const QString& typed_name,
                               QMessageBox::StandardButton answer, int filter_index = 0);

// Runs command_print and drives its dialog: either cancels it, or prints to the named PDF file
// through the dialog's own file field, with the page's orientation chosen first, if one is
// given, in the page setup that the dialog's "Properties" button opens.
struct PrintDialogRun {
    ShownBox dialog;      // its class and title
    QString offered_file; // what the file field held when the dialog opened
    QPageLayout::Orientation offered_orientation = QPageLayout::Portrait; // when it opened
    Boxes boxes_after;                                                    // once it has closed
};

PrintDialogRun
run_print_command(const std::optional<QString>& pdf_path,
                  std::optional<QPageLayout::Orientation> chosen_orientation = std::nullopt);

// A printer that prints to the PDF file at the path.
QPrinter& pdf_printer(QPrinter& printer, const QString& path);

} // namespace harness

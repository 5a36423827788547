// Qt's print dialog, safe for any output file name that a user can type, and what it shares
// with the print command. Inside the platform; the program never includes this header.
#pragma once

#include <QString>

class QPrintDialog;

namespace platform {

// The print dialog's caption, and that of the boxes about printing.
extern const QString print_caption;

// The box's text for a page that was not printed to the file at the path.
QString print_to_file_failure_text(const QString& path, const QString& reason);

// Makes Qt's print dialog safe for any output file name that a user can type: its completer and
// its file dialog list names without reading any file, and "Print" refuses a FIFO, a device or a
// socket before Qt opens it. The output file is offered in the folder where the last picture was
// saved or printed to a file in this run.
void configure_print_dialog(QPrintDialog& dialog);

} // namespace platform

// Qt's file dialogs, safe for any name that a user can type: they list and complete without
// reading any file, and refuse a name before a file is touched. Inside the platform; the program
// never includes this header.
#pragma once

#include <QFileDialog>
#include <QString>

class QAbstractFileIconProvider;
class QWidget;

namespace platform {

// Icons and type names for the file dialogs, told from the names alone, so that listing a folder
// or completing a typed name never reads a file.
QAbstractFileIconProvider* name_only_icon_provider();

// Qt's own file dialog, safe for any name that a user can type: it lists and completes without
// reading any file, refuses a name with a double quote, and refuses a FIFO, a device or a socket
// before it asks whether to replace them. A dialog may refuse more names by a rule of its own.
class SafeFileDialog : public QFileDialog {
public:
    using NameRule = QString (*)(const QString& path);

    SafeFileDialog(QWidget* owner, const QString& caption, NameRule refusal = nullptr);

    void accept() override;

private:
    NameRule refusal_;
};

// Why a picture is not saved under the name: its suffix names no format that the program writes,
// and written in another format, the file would say one thing by its name and hold another. The
// text lists the suffixes; it is empty for a name whose suffix names a format.
QString refusal_of_other_suffix(const QString& path);

// The folder of the picture saved or printed to a file last in this run; empty before the first.
// Both file dialogs start there. Window thread.
const QString& last_picture_folder();
void remember_folder_of(const QString& path);

// Gives a file dialog what the save command asks of it: saving, the filters of the picture
// formats with "Bitmap Files(*.bmp)" first and chosen, the chosen filter's suffix for a name
// without one, and a question before an existing file is replaced; it starts in the folder where
// the last picture was saved or printed to a file in this run. The save command's dialog also
// refuses a name whose suffix names no picture format, with a box that lists the suffixes.
void configure_save_dialog(SafeFileDialog& dialog);

} // namespace platform

// What the tests of the standard commands (saving, printing, full screen, About, exit, and the
// faults of writing files) share: the frame with the program's menus and its drawing window,
// pictures drawn on its surface, the boxes and the save dialog that the commands show, and files
// made for the tests.
#pragma once

#include "platform/window_services.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QMap>
#include <QMessageBox>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QPrinter;

namespace command_support {

// ---------------------------------------------------------------------------------------------
// The surface and what is drawn on it.

constexpr colour_value background = 10 + 256 * 20 + 65536 * 30;
constexpr colour_value top_left_colour = 220 + 256 * 30 + 65536 * 40;
constexpr colour_value top_right_colour = 30 + 256 * 200 + 65536 * 60;
constexpr colour_value bottom_left_colour = 240 + 256 * 240 + 65536 * 250;
constexpr colour_value last_column_colour = 255 + 256 * 128;
constexpr colour_value last_row_colour = 256 * 128 + 65536 * 255;
constexpr colour_value diagonal_colour = 128 + 65536 * 255;
constexpr colour_value new_block_colour = 250 + 256 * 250;

QRgb as_qrgb(colour_value colour);

// Gives the drawing window a surface of the size, which must be granted.
void give_surface(int width, int height);

// Fills the block, both corners included, with lines in the colour. On the program thread.
void fill_block(int left, int top, int right, int bottom, colour_value colour);

// Three coloured quarters on the background, and lines along the last column, the last row and
// a diagonal, so that a mirrored, shifted or reordered copy shows. Drawn on a program thread.
void draw_test_pattern(int width, int height);

// Short lines in ever-changing colours, which no compression makes small. Drawn on a program
// thread.
void draw_noise(int width, int height);

// The frame with the program's menus and its drawing window, made once for each test program.
class FrameWithDrawingWindow : public testing::Test {
protected:
    static void SetUpTestSuite();
};

// ---------------------------------------------------------------------------------------------
// Modal boxes: what was shown, and closing it.

struct ShownBox {
    QString class_name;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Reads the modal box that is up now and closes it with its accepting button.
std::optional<ShownBox> read_and_close_modal(int timeout_milliseconds);

// Runs the action and reads and closes the modal box that it shows, if it shows one. The box is
// looked for from inside its own event loop, so it is already up when the look starts.
std::optional<ShownBox> run_reading_box(const std::function<void()>& action);

// ---------------------------------------------------------------------------------------------
// The save dialog.

extern const QStringList save_filters;

// Chooses a filter of the save dialog as a user does: its combo box, by keyboard.
void choose_filter(QFileDialog& dialog, int index);

// Drives the save dialog that command_save shows: types the name and presses Enter, answering
// the question about an existing file with the given button. An empty directory leaves the
// dialog in the folder that it starts in.
struct SaveDialogRun {
    QString title;
    QString starting_folder; // the dialog's, before the run chose another
    QStringList filters;
    QString selected_filter;
    QString suffix;
    std::optional<ShownBox> question;
    bool still_open_after_answer = false;
    std::optional<ShownBox> box_after;
};

SaveDialogRun run_save_command(const QString& directory, const QString& typed_name,
                               QMessageBox::StandardButton answer, int filter_index = 0);

// A printer that prints to the PDF file at the path.
QPrinter& pdf_printer(QPrinter& printer, const QString& path);

// ---------------------------------------------------------------------------------------------
// Files and folders made for the tests, and what a folder holds.

QByteArray native(const QString& path);

bool write_file(const QString& path, const QByteArray& bytes);

// Every entry under the folder, hidden ones too, by its path inside the folder: a regular file
// with its content, anything else by its kind. Only regular files are opened, so a FIFO or a
// device among them is never touched.
QMap<QString, QByteArray> folder_tree_contents(const QString& folder);

} // namespace command_support

// The whole program in the test process, driven as a user drives it: the frame, its menus, the
// program thread with its start-up question and idle loop, the dialogs and the completion box.
//
// The user is a thread of its own (as_user): it looks and acts through the window thread, one
// call at a time (on_window, click, and the calls below), while the window thread runs its event
// loops (the main one, a dialog's or a message box's, whichever is running) just as they run for
// a real user. It waits for a window with wait_for_modal, and copies the surface with
// surface_copy, as the window thread does.
#pragma once

#include "platform/surface/surface_lock.h"
#include "tests/harness/threads.h"

#include <QKeyCombination>
#include <QPoint>
#include <QRgb>

#include <functional>
#include <initializer_list>
#include <memory>

class QWidget;

namespace harness {

// The program's menus and items by number, separators counted, as its menu table has them.
constexpr int dragon_menu = 1, help_menu = 2;
constexpr int new_item = 1, stop_item = 2, full_screen_item = 4, save_item = 6, print_item = 7,
              exit_item = 9;
constexpr int info_item = 1, about_item = 3;

// The items of the platform's own "Вид" menu, which the program's numbering leaves out.
constexpr int larger_item = 1, smaller_item = 2, whole_surface_item = 3, one_to_one_item = 4,
              slow_drawing_item = 6;

// Runs the script on the user's thread, a thread of its own as run_on_program_thread makes,
// while this thread, the window thread, serves events.
void as_user(const std::function<void()>& script);

// Starts the program once per process as main() does, answers the video memory question with the
// size button of the given id (0: none, "Дальше" at once) and waits until the drawing window
// shows its grey surface. Called on the window thread, outside as_user.
//
// From then on the first failed check ends the process, after its message: the program goes on
// after a failure in a state that no test planned for (a drawing not stopped, a box that nobody
// closes), and the tests after it would only wait on it.
void start_program(int size_button_id);

// What follows is for the user's thread.

// Chooses a menu item as a click would: it is reached only while it is enabled and no modal
// window is open.
void choose(int menu, int item);

bool item_enabled(int menu, int item);

// Presses the key in the frame, made the active window, as the window system delivers it: from a
// timer, as choose runs its command, so that a command that the key sets off runs from the event
// loop and not inside this call. Returns once the key has been handled, or has set off a command
// that runs a loop of its own (a modal window's, or one that waits).
void press_in_frame(QKeyCombination key);

// Chooses an item of "Вид" as a click would, while no modal window is open; a check item checks
// or unchecks itself.
void choose_view_item(int item);

bool view_item_checked(int item);

// The parameters dialog opened by "Новый", with the shown fold count and edge length set before
// it opens; null, with a failure, if it did not open.
QWidget* open_parameters_dialog(int folds, int edge);

// A drawing as the parameters dialog sets it: the fold count and edge length shown, and the
// colour and turn buttons clicked.
struct DragonChoices {
    int folds, edge;
    int colour_button, turn_button;
};

// Opens the parameters dialog, makes the choices and clicks "Построить"; false, with a failure,
// if the dialog did not open.
bool build_dragon(const DragonChoices& choices);

// Clicks "Построить" in the open parameters dialog and chooses "Остановить" the moment the window
// thread is back from the command, with the request raised: long before the idle loop's next look.
void build_and_stop_at_once(QWidget* dialog);

// Whether a modal window is open now.
bool modal_open();

// The completion box if it is on top now, else null.
QWidget* completion_box();

// Closes a message box with its OK button, by a real key press.
void close_message_box(QWidget* box);

// Whether the window thread is back from every command: no modal window, no loop of a command
// that waits.
bool commands_done();

// The surface, taken for reading on this thread once the pixel shows the colour (null, with a
// failure, after 20 seconds without it). A renderer that draws meanwhile releases the surface
// after a line and waits for it before its next drawing call, so it stands still between two
// edges for as long as the lock lives.
std::unique_ptr<platform::SurfaceReadLock> hold_surface_once_drawn(QPoint pixel, QRgb colour);

// Waits until the renderer has nothing to draw and has let go of the sequence, and the window
// thread is at rest.
bool wait_until_idle(int timeout_milliseconds = wait_limit_milliseconds);

} // namespace harness

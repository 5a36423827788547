// Modal windows met from a test: the dialogs, the message boxes, and Qt's file and print dialogs.
//
// A test acts on a modal window that its own code opens with act_on_next_modal, set up just before
// that code; it reads the boxes that its code may show with boxes_shown_by. Both look for the
// window from whichever event loop runs while it is up, the window's own included, so that they
// never wait under it. A test that drives the whole program from a user's thread (user.h) waits
// for the window with wait_for_modal instead, and acts on it through on_window.
#pragma once

#include "tests/harness/threads.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>
#include <ostream>
#include <vector>

class QTimer;

namespace harness {

// What a test does with a modal window, on the window thread, as a user would.
using Script = std::function<void(QWidget* window)>;

// The modal window that is shown now, waiting up to the timeout for one; null if none came. From
// any thread, as wait_until.
QWidget* wait_for_modal(int timeout_milliseconds = wait_limit_milliseconds);

// Acts on the next modal window (not one that is open already) once it shows: runs the script on
// it, then, if the script left it open (a failed check, or on purpose), `close`, so that no test
// is left waiting. A window that does not show within the wait limit is a failure. Window thread.
void act_on_next_modal(Script script, Script close);

// Closes one of Qt's dialogs, as its Cancel button would.
void reject_dialog(QWidget* window);

// What a modal window showed: its class and title, and for a message box its text, icon and
// number of buttons.
struct ShownBox {
    QString class_name;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool operator==(const ShownBox&) const = default;
};

void PrintTo(const ShownBox& box, std::ostream* out);

using Boxes = std::vector<ShownBox>;

// Reads and closes every modal window that shows from now on, while it lives: a message box with
// its first button, one of Qt's dialogs as by Cancel. `look` (if any) looks at each window while
// it is still up, before it is closed. Window thread.
class BoxWatch {
public:
    explicit BoxWatch(Script look = {});
    ~BoxWatch();
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    // Ends the watch and returns what it read, in order. Without a box so far, it looks for half a
    // second more first, for one that comes after the code that asked for it.
    Boxes boxes();

private:
    void look_once();

    Script look_;
    QPointer<QWidget> ignored_; // the modal window that was open when the watch began
    QTimer* timer_;
    QElapsedTimer since_first_look_;
    Boxes boxes_;
};

// Runs the action and returns the boxes that it showed, as a BoxWatch reads them.
Boxes boxes_shown_by(const std::function<void()>& action, const Script& look = {});

} // namespace harness

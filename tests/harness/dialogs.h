// A shown dialog of the dialog services, the program's or a test's own, as a test reads it and
// acts on it: what its controls show, clicks and keys delivered as the window system delivers
// them, and where its controls stand. Each function takes the dialog's window, as a Script gets
// it (modal_windows.h), and runs on the window thread; click also from a user's thread (user.h).
// The fixture that runs a dialog for a test is in dialog_test.h.
#pragma once

#include "tests/harness/modal_windows.h"
#include "tests/harness/texts.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStyle>

#include <initializer_list>
#include <span>
#include <vector>

class QAbstractButton;
class QScrollBar;
class QWidget;

namespace harness {

// ---------------------------------------------------------------------------------------------
// Reading the controls. The dialog services name each control's widget by its id.

// Whether the dialog has a control of the id.
bool has_control(QWidget* dialog, int id);

// The widget of the control, which must be there and of the kind.
template <class Widget>
Widget* control(QWidget* dialog, int id);

// The text that the control shows: a text's or a button's, a group box's title.
QString shown_text(QWidget* dialog, int id);

// Whether the radio button is checked, and the checked states (1 or 0) of several.
bool is_checked(QWidget* dialog, int id);
std::vector<int> checked_states(QWidget* dialog, std::initializer_list<int> ids);

// Whether the dialog is still shown once the events already posted, such as a close that a key
// queued, have been delivered.
bool still_shown(const QPointer<QWidget>& dialog);

// ---------------------------------------------------------------------------------------------
// Acting on the controls as a user does.

// A left click as the window system delivers it: at the point of the dialog's window where a user
// clicks the control (a radio button's indicator, anything else's middle), so that whatever
// widget lies on top there takes it. From the window thread or a user's thread.
void click(QWidget* dialog, int id);

// A click at a point of the target widget, delivered to the dialog's window.
void click_in_window(QWidget* dialog, QWidget* target, QPoint point);

// Clicks a part of the scroll bar (an arrow, the trough on either side), delivered to the window.
void click_scroll_bar(QWidget* dialog, int id, QStyle::SubControl part);

// A closer for act_on_next_modal: a click on the dialog's button of the id.
Script click_on(int id);

// A key as the window system sends it: to the dialog's window, which hands it to its focused
// control.
void press(QWidget* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Makes the dialog the active window, as a user's click on it would; false if it did not become
// active.
bool activate(QWidget* dialog);

// Where a part of a scroll bar (an arrow, the trough on either side, the thumb) stands now, and
// the middle of a radio button's indicator, in the widget's own pixels.
QRect scroll_bar_part(QScrollBar* bar, QStyle::SubControl part);
QPoint radio_indicator(QAbstractButton* button);

// ---------------------------------------------------------------------------------------------
// Where the controls stand.

// A place in a dialog, in dialog units: left, top, width and height.
struct DialogPlace {
    int x, y, width, height;
};

// The place in pixels, worked out here on our own from the dialog font (DejaVu Sans at 8 points):
// a dialog unit is a quarter of the font's average character width across, taken as the mean
// advance of the 52 Latin letters rounded to a whole pixel, and an eighth of its character height
// down. Each edge is rounded on its own, so that places that meet in units meet in pixels.
QRect dialog_units_in_pixels(const DialogPlace& place);

// Where a control of a dialog stands, in the dialog's own pixels.
QRect place_in_dialog(QWidget* dialog, QWidget* control);

// A control's place as the template has it: a control by its id, or one without an id
// (unaddressed_control, -1) by the text it shows.
struct ControlPlace {
    int id;
    DialogPlace place;
    const char* text = "";
};

// Checks the dialog against its template: the dialog font, the dialog's size, and every control
// shown at its place. The controls without an id that show a text of the places stand at those
// places and nowhere else; the dialog's pictures are left out of them.
void expect_layout(QWidget* dialog, const DialogPlace& size, std::span<const ControlPlace> places);

// ---------------------------------------------------------------------------------------------

QWidget* find_control(QWidget* dialog, int id);

template <class Widget>
Widget* control(QWidget* dialog, int id) {
    auto* widget = qobject_cast<Widget*>(find_control(dialog, id));
    EXPECT_NE(widget, nullptr) << "control " << id;
    return widget;
}

} // namespace harness

// The keyboard in a shown dialog, as classic dialog managers have it. Tab and Shift+Tab go round
// the tab stops in template order: the template's own, and besides them every scroll bar and every
// radio group, which the templates' groups and tab stops would otherwise leave out of reach. A
// radio group is one stop, and Tab lands on its checked button. The arrow keys go round the
// buttons of the focused control's group and check a radio button as they reach it, as a click
// would. A focused scroll bar keeps the arrows, Page Up and Page Down, Home and End as its own
// scroll actions, which report as the mouse's do. Enter presses the default (or the focused) push
// button; Alt+Enter belongs to the frame's full screen and presses nothing; Escape does nothing.
#pragma once

#include "platform/dialog_services.h"
#include "platform/dialogs/dialog_builder.h"

#include <vector>

class QDialog;
class QKeyEvent;

namespace platform {

// The keyboard's rules over one built dialog. The dialog hands it the keys: its own, those of its
// controls (through its event filter, before the controls see them) and Tab's moves.
class DialogKeyboard {
public:
    DialogKeyboard(QDialog& dialog, const DialogRecord& record, const DialogTemplate& layout,
                   const ControlWidgets& controls);

    // Gives every control the focus that its kind takes, sends the keys of those that take it
    // through the dialog's event filter, and puts the focus on the first tab stop.
    void attach();

    // A key that reached the dialog itself; whether it was the keyboard's to take.
    bool take_dialog_key(const QKeyEvent& key);

    // A key on its way to the control at the index; whether it was the dialog's to take, not the
    // control's.
    bool take_control_key(int index, const QKeyEvent& key);

    // Moves the focus to the next (or previous) tab stop; false when the dialog has none.
    bool move_round_tab_stops(bool forward);

private:
    void take_enter(const QKeyEvent& key);
    bool take_scroll_key(int index, int key);
    void move_within_group(int from, bool forward);
    void press_default_button();

    QDialog& dialog_;
    const DialogRecord& record_;
    const DialogTemplate& layout_;
    const ControlWidgets& controls_;
    std::vector<int> tab_stops_; // control indices, in template order
};

} // namespace platform

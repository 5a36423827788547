// What a screen reader hears of a dialog built from a template, where Qt's accessibility layer
// would tell it wrong or not at all: the dialog named by what it asks, the texts tied to the
// controls that they label, and radio buttons that say they are radio buttons and stand in the
// group box that frames them. Nothing of it changes what the dialog shows.
#pragma once

#include "platform/dialog_services.h"
#include "platform/dialogs/dialog_builder.h"

class QDialog;
class QLabel;
class QString;

namespace platform {

// Gives the radio buttons, the group boxes and the dialogs of the templates their own accessible
// interfaces from now on. Qt keeps the interface that it first made for an object, and makes one
// as soon as the object tells of a change (a button's new text, say): this comes before a
// dialog's first widget is made. Window thread.
void read_dialogs_as_their_widgets_are();

// Makes the built dialog readable: its accessible name from the template, and each text that the
// template ties to a control its label (QLabel::setBuddy), so that the control is named by its
// first label and tied to every one of them. Window thread, before the controls show their
// records.
void make_readable(QDialog& dialog, const DialogTemplate& layout, const ControlWidgets& widgets);

// The text for the label to show: a label tied to a control would take an ampersand for the mark
// of a key, as a buddy label does, so there it is doubled and shows as itself.
QString shown_label_text(const QLabel& label, const QString& text);

} // namespace platform

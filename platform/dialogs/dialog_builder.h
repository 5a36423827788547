// The builder: a dialog's widgets made from its template's table of controls, placed in dialog
// units, and kept in step with the dialog's record, kind by kind.
#pragma once

#include "platform/dialog_services.h"

#include <array>

class QDialog;
class QObject;
class QPushButton;
class QWidget;

namespace platform {

// What the controls of a built dialog report, each by its index in the record.
class ControlEvents {
public:
    virtual void push_button_clicked(int index) = 0;
    virtual void radio_button_clicked(int index) = 0;
    // Every scroll action, the thumb's moves included, and the thumb's release.
    virtual void scroll_bar_moved(int index) = 0;

protected:
    ~ControlEvents() = default;
};

// The widgets of a built dialog, at their controls' indices in the record.
struct ControlWidgets {
    std::array<QWidget*, dialog_control_capacity> widgets{};
    QPushButton* default_button = nullptr; // the template's default push button, if it has one

    // The index of the control that the widget shows, or -1.
    int index_of(const QObject* widget) const;
};

// Gives the dialog its template's title, font and size, and a widget for each control of the
// record, placed as the template places it and showing the record's values. The widgets report
// to the events.
ControlWidgets build_dialog(QDialog& dialog, const DialogRecord& record,
                            const DialogTemplate& layout, ControlEvents& events);

// Shows the record's values in the control's widget, which signals nothing meanwhile.
void show_control(QWidget& widget, const ControlRecord& control);

// Copies what the user left in the control's widget into the control's record.
void read_back_control(QWidget& widget, ControlRecord& control);

} // namespace platform

// The keyboard in a shown dialog: the way round it, worked out from the record and its template
// alone, and the keys that follow it.
#include "platform/dialogs/dialog_keyboard.h"

#include "platform/dialogs/dialog_record.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

namespace {

// ---------------------------------------------------------------------------------------------
// The way round, from the record and its template.

// The focus a control takes. A scroll bar takes Tab whether the template makes it a tab stop or
// not, but a click only as a tab stop; a push or radio button takes a click even when it is none.
Qt::FocusPolicy focus_policy(ControlKind kind, bool template_tab_stop) {
    switch (kind) {
    case ControlKind::push_button:
    case ControlKind::auto_radio_button:
        return template_tab_stop ? Qt::StrongFocus : Qt::ClickFocus;
    case ControlKind::horizontal_scroll_bar:
        return template_tab_stop ? Qt::StrongFocus : Qt::TabFocus;
    case ControlKind::text:
    case ControlKind::group_box:
    case ControlKind::picture:
        return Qt::NoFocus;
    }
    return Qt::NoFocus;
}

bool is_template_tab_stop(const DialogTemplate& layout, int index) {
    return index < static_cast<int>(layout.controls.size()) &&
           (layout.controls[index].style & style_tab_stop) != 0;
}

// The template's push buttons that it makes tab stops, every scroll bar, and each radio group at
// its first button.
bool takes_a_tab_stop(const DialogRecord& dialog, const DialogTemplate& layout, int index) {
    const ControlRecord& control = dialog.controls[index];
    switch (control.kind) {
    case ControlKind::push_button:
        return is_template_tab_stop(layout, index);
    case ControlKind::horizontal_scroll_bar:
        return true;
    case ControlKind::auto_radio_button:
        return index == platform::first_of_radio_group(dialog, control.group);
    default:
        return false;
    }
}

std::vector<int> tab_stops(const DialogRecord& dialog, const DialogTemplate& layout) {
    std::vector<int> stops;
    for (int index = 0; index < dialog.control_count; ++index) {
        if (takes_a_tab_stop(dialog, layout, index))
            stops.push_back(index);
    }
    return stops;
}

// The stop after (or before) the control at the index, round the stops; a radio button stands for
// its group, and -1 (no control) for the place before the first stop.
int next_tab_stop(const DialogRecord& dialog, const std::vector<int>& stops, int from,
                  bool forward) {
    if (stops.empty())
        return -1;
    if (from >= 0 && dialog.controls[from].kind == ControlKind::auto_radio_button)
        from = platform::first_of_radio_group(dialog, dialog.controls[from].group);
    if (forward) {
        const auto after = std::upper_bound(stops.begin(), stops.end(), from);
        return after != stops.end() ? *after : stops.front();
    }
    const auto before = std::lower_bound(stops.begin(), stops.end(), from);
    return before != stops.begin() ? *std::prev(before) : stops.back();
}

// Where Tab lands for a stop: a radio group's checked button; with none checked, the button that
// the template makes a tab stop, or else the first.
int tab_landing(const DialogRecord& dialog, const DialogTemplate& layout, int stop) {
    const ControlRecord& first = dialog.controls[stop];
    if (first.kind != ControlKind::auto_radio_button)
        return stop;
    int landing = stop;
    for (int index = stop; index < dialog.control_count; ++index) {
        if (!platform::in_radio_group(dialog.controls[index], first.group))
            continue;
        if (dialog.controls[index].checked)
            return index;
        if (is_template_tab_stop(layout, index) && !is_template_tab_stop(layout, landing))
            landing = index;
    }
    return landing;
}

bool is_button(const ControlRecord& control) {
    return control.kind == ControlKind::push_button ||
           control.kind == ControlKind::auto_radio_button;
}

// The next (or previous) push or radio button of the control's group, round the group, where the
// arrow keys go; -1 when the group has no other.
int next_button_in_group(const DialogRecord& dialog, int from, bool forward) {
    const int count = dialog.control_count;
    for (int step = 1; step < count; ++step) {
        const int index = (from + (forward ? step : count - step)) % count;
        const ControlRecord& control = dialog.controls[index];
        if (control.group == dialog.controls[from].group && is_button(control))
            return index;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The keys.

bool is_enter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// A focused scroll bar's keys, each the action that a click on an arrow or in the trough triggers.
struct ScrollKey {
    int key;
    QAbstractSlider::SliderAction action;
};

constexpr ScrollKey scroll_keys[] = {
    {Qt::Key_Left, QAbstractSlider::SliderSingleStepSub},
    {Qt::Key_Up, QAbstractSlider::SliderSingleStepSub},
    {Qt::Key_Right, QAbstractSlider::SliderSingleStepAdd},
    {Qt::Key_Down, QAbstractSlider::SliderSingleStepAdd},
    {Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},
    {Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
    {Qt::Key_Home, QAbstractSlider::SliderToMinimum},
    {Qt::Key_End, QAbstractSlider::SliderToMaximum},
};

} // namespace

namespace platform {

DialogKeyboard::DialogKeyboard(QDialog& dialog, const DialogRecord& record,
                               const DialogTemplate& layout, const ControlWidgets& controls)
    : dialog_(dialog), record_(record), layout_(layout), controls_(controls),
      tab_stops_(tab_stops(record, layout)) {}

void DialogKeyboard::attach() {
    for (int index = 0; index < record_.control_count; ++index) {
        QWidget* widget = controls_.widgets[index];
        if (widget == nullptr)
            continue;
        widget->setFocusPolicy(
            focus_policy(record_.controls[index].kind, is_template_tab_stop(layout_, index)));
        if (widget->focusPolicy() != Qt::NoFocus)
            widget->installEventFilter(&dialog_);
    }
    if (!tab_stops_.empty())
        controls_.widgets[tab_landing(record_, layout_, tab_stops_.front())]->setFocus();
}

bool DialogKeyboard::take_dialog_key(const QKeyEvent& key) {
    if (is_enter(key)) {
        take_enter(key);
        return true;
    }
    return key.key() == Qt::Key_Escape;
}

bool DialogKeyboard::take_control_key(int index, const QKeyEvent& key) {
    if (is_enter(key)) {
        take_enter(key);
        return true;
    }
    if (record_.controls[index].kind == ControlKind::horizontal_scroll_bar)
        return take_scroll_key(index, key.key());
    switch (key.key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        move_within_group(index, true);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Left:
        move_within_group(index, false);
        return true;
    default:
        return false;
    }
}

bool DialogKeyboard::move_round_tab_stops(bool forward) {
    if (tab_stops_.empty())
        return false;
    const int from = controls_.index_of(dialog_.focusWidget());
    const int stop = next_tab_stop(record_, tab_stops_, from, forward);
    controls_.widgets[tab_landing(record_, layout_, stop)]->setFocus(
        forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void DialogKeyboard::take_enter(const QKeyEvent& key) {
    if (!key.modifiers().testFlag(Qt::AltModifier))
        press_default_button();
}

bool DialogKeyboard::take_scroll_key(int index, int key) {
    const auto* row =
        std::find_if(std::begin(scroll_keys), std::end(scroll_keys),
                     [key](const ScrollKey& candidate) { return candidate.key == key; });
    if (row == std::end(scroll_keys))
        return false;
    // The action reports as a click's does.
    static_cast<QScrollBar*>(controls_.widgets[index])->triggerAction(row->action);
    return true;
}

// A radio button is checked as the focus reaches it, as a click would.
void DialogKeyboard::move_within_group(int from, bool forward) {
    const int index = next_button_in_group(record_, from, forward);
    if (index < 0 || controls_.widgets[index] == nullptr)
        return;
    controls_.widgets[index]->setFocus(Qt::OtherFocusReason);
    if (record_.controls[index].kind == ControlKind::auto_radio_button)
        static_cast<QAbstractButton*>(controls_.widgets[index])->click();
}

void DialogKeyboard::press_default_button() {
    QPushButton* target = controls_.default_button;
    if (target == nullptr)
        target = qobject_cast<QPushButton*>(dialog_.focusWidget());
    if (target != nullptr && target->parentWidget() == &dialog_ && target->isEnabled())
        target->click();
}

} // namespace platform

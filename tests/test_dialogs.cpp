// The dialogs that the tests of the dialog services build and run.
#include "tests/test_dialogs.h"

#include "platform/test_access.h"

#include <QCoreApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QThread>
#include <QWidget>

namespace test_dialogs {

namespace {

// Serves the program's resources with the tests' templates beside the program's own.
void serve_test_templates() {
    // Both statics are built on the first call and last to the end of the program, so the dialogs
    // of later tests are served from the same list.
    static const std::vector<const DialogTemplate*> templates = [] {
        std::vector<const DialogTemplate*> all(program_resources.dialog_templates.begin(),
                                               program_resources.dialog_templates.end());
        all.insert(all.end(), {&layout_template, &default_template, &close_box_template});
        return all;
    }();
    static const ProgramResources resources{templates, program_resources.bitmaps,
                                            program_resources.icons};
    platform::serve_dialog_resources(resources);
}

} // namespace

std::vector<Call> calls;
bool exit_in_callback = false;

void record_call(DialogRecord& dialog, std::int32_t control_id, std::int32_t callback_kind) {
    std::int32_t position = -1;
    dialog_get_int(dialog, control_id, position, PROP_POSITION);
    // Recorded before the dialog may be closed below, so the closing callback is in the list too.
    // The position stays -1 if dialog_get_int stores none.
    calls.push_back({control_id, callback_kind, position,
                     QThread::currentThread() == QCoreApplication::instance()->thread()});
    if (exit_in_callback) {
        dialog_exit(dialog);
        dialog_release(dialog);
    }
}

void DialogServices::SetUp() {
    serve_test_templates();
    calls.clear();
    exit_in_callback = false;
}

void start_driver(DialogRecord& dialog, const std::function<void(QWidget*)>& script) {
    // The record is captured by reference and must outlive the dialog's run. A script that has
    // already closed the window leaves nothing to exit here.
    test_support::act_on_next_modal(script, [&dialog](QWidget*) {
        if (dialog.window != nullptr)
            dialog_exit(dialog);
    });
}

std::int32_t run_with(DialogRecord& dialog, const std::function<void(QWidget*)>& script) {
    // The script has to be waiting before the modal run begins, because that call returns only
    // when the dialog has ended.
    start_driver(dialog, script);
    return dialog_run_modal(dialog);
}

QString qt_text(text_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void click_in_window(QWidget* dialog, QWidget* target, QPoint point) {
    // Sent to the window, not the widget, so Qt itself finds what lies under the point: (5, 6) in
    // a target at (30, 40) becomes (35, 46).
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, target->mapTo(dialog, point));
}

QPoint radio_indicator(QAbstractButton* button) {
    // The indicator's centre is in the button's own coordinates, as click_in_window expects. The
    // middle of a wide button may lie beyond its text, where a click does nothing.
    QStyleOptionButton option;
    option.initFrom(button);
    return button->style()
        ->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button)
        .center();
}

void click_radio(QWidget* dialog, int id) {
    QAbstractButton* button = control<QAbstractButton>(dialog, id);
    ASSERT_NE(button, nullptr);
    click_in_window(dialog, button, radio_indicator(button));
}

std::vector<int> radio_states(const DialogRecord& dialog, std::initializer_list<int> ids) {
    std::vector<int> states;
    for (int id : ids) {
        // An id without a record adds no entry, so the result can be shorter than the ids.
        for (int index = 0; index < dialog.control_count; ++index) {
            if (dialog.controls[index].id == id)
                states.push_back(dialog.controls[index].checked);
        }
    }
    return states;
}

std::vector<int> widget_states(QWidget* dialog, std::initializer_list<int> ids) {
    std::vector<int> states;
    for (int id : ids) {
        QAbstractButton* button = control<QAbstractButton>(dialog, id);
        // Here a missing button gives 0, like an unchecked one, which keeps one entry for each id.
        states.push_back(button != nullptr && button->isChecked() ? 1 : 0);
    }
    return states;
}

// The first record with the id, or null; it points into the dialog's own controls.
const ControlRecord* find_record(const DialogRecord& dialog, int id) {
    for (int index = 0; index < dialog.control_count; ++index) {
        if (dialog.controls[index].id == id)
            return &dialog.controls[index];
    }
    return nullptr;
}

} // namespace test_dialogs

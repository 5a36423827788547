// The fixture of every dialog test, and the tests' own templates served beside the program's.
#include "tests/harness/dialog_test.h"

#include "platform/test_access.h"

#include <QCoreApplication>
#include <QThread>

namespace harness {

namespace {

// Serves the program's resources with the tests' templates beside the program's own.
void serve_test_templates() {
    // Built on the first call and kept until the process ends, so later calls serve the same list
    // again and nothing served goes out of scope with a test.
    static const std::vector<const DialogTemplate*> templates = [] {
        std::vector<const DialogTemplate*> all(program_resources.dialog_templates.begin(),
                                               program_resources.dialog_templates.end());
        all.insert(all.end(),
                   {&layout_template, &default_template, &close_box_template, &reading_template});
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
    // Starts at -1, so that a position that is not filled in stands out in the recorded call.
    std::int32_t position = -1;
    dialog_get_int(dialog, control_id, position, PROP_POSITION);
    calls.push_back({control_id, callback_kind, position,
                     QThread::currentThread() == QCoreApplication::instance()->thread()});
    // The call is noted first, while the record still holds its values; after the release the
    // record is not touched again.
    if (exit_in_callback) {
        dialog_exit(dialog);
        dialog_release(dialog);
    }
}

void DialogTest::SetUp() {
    // The templates must be served before dialog_init looks for the layout template. The calls and
    // the exit flag are globals that outlast a test, so they are reset here.
    serve_test_templates();
    calls.clear();
    exit_in_callback = false;
    ASSERT_TRUE(dialog_init(layout_template_id, dialog));
}

std::int32_t DialogTest::run(const Script& script) {
    // Registered before the modal run, which holds this thread until the dialog ends.
    act_on_next_modal(script, exit_dialog(dialog));
    return dialog_run_modal(dialog);
}

Script exit_dialog(DialogRecord& dialog) {
    // The record is captured by reference and must outlive the script. A record without a window
    // is left alone, so a script that has already ended the dialog does no harm.
    return [&dialog](QWidget*) {
        if (dialog.window != nullptr)
            dialog_exit(dialog);
    };
}

const ControlRecord* record_of(const DialogRecord& dialog, int id) {
    for (int index = 0; index < dialog.control_count; ++index) {
        if (dialog.controls[index].id == id)
            return &dialog.controls[index];
    }
    return nullptr;
}

std::vector<int> radio_states(const DialogRecord& dialog, std::initializer_list<int> ids) {
    std::vector<int> states;
    for (int id : ids) {
        // An id without a control is left out: for 21, 99 and 22, with no control 99, two states
        // come back instead of three.
        if (const ControlRecord* control = record_of(dialog, id))
            states.push_back(control->checked);
    }
    return states;
}

} // namespace harness

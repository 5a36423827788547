// The info dialog: how the dragon arises from a folded strip, and what the program does.
#include "dialogs/info_dialog.h"

#include "dialogs/dialog_templates.h"

namespace {

constexpr text_view construction_text =
    u"Дракон Ксорта строится следующим образом: длинную бумажную полоску согните пополам и "
    u"повторите это  N  раз.  Теперь разворачивайте полоску. Все углы при этом должны стать "
    u"прямыми.Получился Дракон N-го порядка.";

void fill_program_text() {
    info_program_text.assign({
        u"Эта программа строит",
        u"\t",
        u"Драконов до 24-го порядка. При этом число ",
        u"\"",
        u"ребер",
        u"\"",
        u" равно  16777216. ",
        u"Написана на C++. ",
        u"Добавлены фичи: можно сохранять и печатать графику. ",
        u"Собрана с помощью Qt 6, CMake и GCC. ",
    });
}

} // namespace

void run_info_dialog(std::int32_t /*item_state*/) {
    // 1. Both texts, blank-padded.
    info_construction_text = construction_text;
    fill_program_text();
    // 2. The record, from template 108.
    dialog_init(info_template_id, info_dialog);
    // 3. The texts of the two labels.
    dialog_set_text(info_dialog, construction_label, info_construction_text);
    dialog_set_text(info_dialog, program_label, info_program_text);
    // 4. The one button closes the dialog.
    dialog_set_callback(info_dialog, info_close_button, on_info_close);
    // 5. The modal run.
    dialog_run_modal(info_dialog);
}

void on_info_close(DialogRecord& dialog, std::int32_t /*control_id*/,
                   std::int32_t /*callback_kind*/) {
    dialog_exit(dialog);
    dialog_release(dialog);
}

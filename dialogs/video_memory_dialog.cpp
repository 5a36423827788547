// The video memory dialog of start-up: the user names the video memory, and the dialog shows the
// resolution of the drawing surface that this amount stands for.
#include "dialogs/video_memory_dialog.h"

#include "app/program_state.h"
#include "dialogs/dialog_templates.h"

namespace {

constexpr std::int32_t choice_count = 5;

// The size buttons by choice, 1-based: "512 Kb", "1 Mb", "2 Mb", "4 Mb", "8 Mb".
constexpr std::int32_t size_buttons[choice_count + 1] = {
    0, size_512_kb_button, size_1_mb_button, size_2_mb_button, size_4_mb_button, size_8_mb_button};
constexpr std::int32_t opening_choice = 3;

void show_resolution_line(DialogRecord& dialog) {
    resolution_line.assign({u"разрешение ", resolution_labels[video_choice]});
    dialog_set_text(dialog, resolution_text, resolution_line);
}

} // namespace

void run_video_memory_dialog() {
    // 1. The resolutions that the five choices stand for.
    resolution_labels[1] = u"640 на 480";
    resolution_labels[2] = u"1152 на 864";
    resolution_labels[3] = u"1600 на 1200";
    resolution_labels[4] = u"2260 на 1750";
    resolution_labels[5] = u"3200 на 2400";
    // 2. The record from template 123.
    dialog_init(video_memory_template_id, video_memory_dialog);
    // 3. The button's caption and the question.
    dialog_set_text(video_memory_dialog, next_button, u"Дальше", PROP_TITLE);
    dialog_set_text(video_memory_dialog, memory_group_box, u"Сколько у вас видеопамяти?");
    // 4. "2 Mb" is checked.
    dialog_set_flag(video_memory_dialog, size_buttons[opening_choice], 1, PROP_STATE);
    // 5. The resolution of the current choice.
    show_resolution_line(video_memory_dialog);
    // 6. Every size button reports its click.
    for (std::int32_t choice = 1; choice <= choice_count; ++choice)
        dialog_set_callback(video_memory_dialog, size_buttons[choice], on_video_memory_choice);
    // 7. "Дальше" has no callback of its own: it ends the dialog.
    dialog_run_modal(video_memory_dialog);
}

void on_video_memory_choice(DialogRecord& dialog, std::int32_t control_id,
                            std::int32_t /*callback_kind*/) {
    for (std::int32_t choice = 1; choice <= choice_count; ++choice) {
        if (size_buttons[choice] == control_id)
            video_choice = choice;
    }
    show_resolution_line(dialog);
}

// The video memory dialog of start-up: the user names the video memory, and the dialog shows the
// resolution of the drawing surface that this amount stands for.
#include "dialogs/video_memory_dialog.h"

#include "app/display_presets.h"
#include "app/program_state.h"
#include "dialogs/dialog_templates.h"

namespace {

constexpr std::int32_t choice_count = display_preset_count;

// The size buttons by choice, 1-based, in the order of the display presets that they give.
constexpr std::int32_t size_buttons[choice_count + 1] = {
    0, size_512_kb_button, size_1_mb_button, size_2_mb_button, size_4_mb_button, size_8_mb_button};

void show_resolution_line(DialogRecord& dialog) {
    resolution_line.assign({u"разрешение ", resolution_labels[video_choice]});
    dialog_set_text(dialog, resolution_text, resolution_line);
}

} // namespace

void run_video_memory_dialog() {
    // 1. The resolutions that the five choices stand for: the sizes of their presets' surfaces.
    for (std::int32_t choice = 1; choice <= choice_count; ++choice)
        resolution_labels[choice] =
            surface_size_text<resolution_label_length>(display_presets[choice]);
    // 2. The record from template 123.
    dialog_init(video_memory_template_id, video_memory_dialog);
    // 3. The button's caption and the question.
    dialog_set_text(video_memory_dialog, next_button, u"Дальше", PROP_TITLE);
    dialog_set_text(video_memory_dialog, memory_group_box, u"Сколько у вас видеопамяти?");
    // 4. The answer that start-up takes before it asks is checked.
    dialog_set_flag(video_memory_dialog, size_buttons[opening_video_choice], 1, PROP_STATE);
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

// What the drawing window tells a screen reader of its picture: the dragon on the surface and the
// state of its drawing, told from the program state as the ownership of each part allows.
//
// It runs on the window thread. While draw_request is raised, the build parameters and the
// sequence are those of the drawing under way, and nothing writes them until it ends. Once the
// request is lowered and the renderer has let go, the renderer's notes tell the picture that it
// left, and the sequence is the one it drew; only the window thread can start another drawing.
// In between, a stopped drawing may still be finishing its edge and noting it, and nothing is
// told. The build parameters are not the picture's after a drawing: a dialog closed with
// "Отмена" keeps the colour and turns that it was given, so the picture's colour comes from the
// renderer's pen and its turns from the sequence it drew.
#include "app/program_state.h"
#include "app/start_up.h"
#include "dialogs/parameters_dialog.h"
#include "engine/colours.h"
#include "platform/window_services.h"

#include <bit>
#include <cstdint>

namespace {

constexpr text_view picture_name = u"Рисунок дракона";

// The dragon on the surface, or being drawn on it, as the description tells it.
struct DescribedDragon {
    text_view state;
    std::int32_t edge_count; // the sequence's
    std::int32_t drawn;      // the edges drawn, when fewer than the sequence's
    std::int32_t edge_length;
    text_view colour;
    bool alternating;
};

FixedText<10> digits(std::int64_t number) {
    return right_aligned<10>(number);
}

// In one-way mode the first fold turns the new half left, a quarter turn counter-clockwise (the
// next code); in alternating mode it turns right.
bool sequence_alternates() {
    return turn_table[2] != turn_table[1] % 4 + 1;
}

// The colour that the renderer drew the picture in: the gradient, or the single colour whose pen
// it took.
text_view picture_colour() {
    if (picture_multicolour)
        return colour_schemes[gradient_scheme].name;
    for (int colour = 1; colour <= single_colour_count; ++colour) {
        if (colour_of(colour_schemes[colour].pen) == picture_pen_colour)
            return colour_schemes[colour].name;
    }
    return {};
}

void describe(const DescribedDragon& dragon, DrawingDescription& description) {
    const bool cut_short = dragon.drawn < dragon.edge_count;
    // The sequence of n folds has 2^n edges.
    const int fold_count = std::countr_zero(static_cast<std::uint32_t>(dragon.edge_count));
    description.description.assign({
        dragon.state,
        u". ",
        fold_count_caption_text,
        u": ",
        without_leading_blanks(digits(fold_count)),
        u". Ребер: ",
        cut_short ? without_leading_blanks(digits(dragon.drawn)) : text_view{},
        cut_short ? u" из " : u"",
        without_leading_blanks(digits(dragon.edge_count)),
        u". ",
        edge_length_caption_text,
        u": ",
        without_leading_blanks(digits(dragon.edge_length)),
        u". ",
        colour_caption_text,
        u": ",
        dragon.colour,
        u". ",
        turns_caption_text,
        u": ",
        dragon.alternating ? alternating_caption_text : one_way_caption_text,
        u".",
    });
}

// A drawing under way, from the build parameters it draws with.
DescribedDragon drawing_under_way() {
    return {u"Дракон строится",
            range_last,
            range_last,
            edge_length,
            colour_schemes[multicolour ? gradient_scheme : colour_choice].name,
            sequence_alternates()};
}

// The picture that the last drawing left, from the renderer's notes.
DescribedDragon drawn_picture() {
    const bool finished = picture_edge_count == range_last;
    return {finished ? u"Дракон построен" : u"Дракон остановлен",
            range_last,
            picture_edge_count,
            picture_edge_length,
            picture_colour(),
            sequence_alternates()};
}

} // namespace

bool describe_drawing(DrawingDescription& description) {
    description.name = picture_name;
    if (draw_request.load(std::memory_order_acquire) != 0) {
        describe(drawing_under_way(), description);
        return true;
    }
    if (!renderer_is_idle())
        return false;
    if (picture_sequence_replaced)
        description.description =
            u"Построение остановлено до первого ребра: на поле прежний рисунок.";
    else if (picture_edge_count == 0)
        description.description = u"Дракон ещё не построен: поле пустое.";
    else
        describe(drawn_picture(), description);
    return true;
}

// What the in-process tests expect of a dragon: the closed turn rule, and the picture of a
// single-coloured dragon drawn by it.
#include "tests/expected_dragon.h"

#include <bit>

int fold_sign(int fold, bool alternating) {
    return alternating && fold % 2 == 1 ? -1 : +1;
}

// Needs i of at least 1: for 0 the shift would be by all 32 bits, which is undefined. For i = 6, v
// = 1 and m = 3, so the turn is the opposite of fold 2's sign: -1 in both modes.
int turn_after_edge(std::uint32_t i, bool alternating) {
    const int v = std::countr_zero(i);
    const std::uint32_t m = i >> v;
    const int sign = fold_sign(v + 1, alternating);
    return m % 4 == 1 ? sign : -sign;
}

std::uint8_t turned(std::uint8_t code, int turn) {
    // Adding 4 keeps the remainder from going negative: code 1 turned right gives (0 - 1 + 4) % 4
    // + 1 = 4.
    return static_cast<std::uint8_t>((code - 1 + turn + 4) % 4 + 1);
}

std::int32_t first_break_of_the_turn_rule(const std::uint8_t* table, std::int32_t length,
                                          bool alternating, std::uint8_t first_code) {
    std::uint8_t code = first_code;
    if (length >= 1 && table[1] != code)
        return 1;
    // The turn after edge i settles element i + 1, so i stops at length - 1.
    for (std::int32_t i = 1; i < length; ++i) {
        code = turned(code, turn_after_edge(static_cast<std::uint32_t>(i), alternating));
        if (table[i + 1] != code)
            return i + 1;
    }
    return 0;
}

QImage expected_dragon(const ExpectedDragon& dragon) {
    QImage image(dragon.width, dragon.height, QImage::Format_RGB32);
    image.fill(dragon.background);
    const long long edges = dragon.edges_drawn >= 0 ? dragon.edges_drawn : 1LL << dragon.order;
    // Indexed by direction code, with entry 0 as filler; y grows downwards, so code 2 steps by +1.
    const int step_x[] = {0, -1, 0, 1, 0};
    const int step_y[] = {0, 0, 1, 0, -1};
    long long x = dragon.start_x, y = dragon.start_y;
    std::uint8_t code = static_cast<std::uint8_t>(dragon.first_code);
    for (long long k = 1; k <= edges; ++k) {
        if (k > 1)
            code = turned(code,
                          turn_after_edge(static_cast<std::uint32_t>(k - 1), dragon.alternating));
        // Both ends are included, so neighbouring edges share their corner pixel.
        for (int pixel = 0; pixel <= dragon.edge_length; ++pixel) {
            const long long px = x + step_x[code] * pixel, py = y + step_y[code] * pixel;
            // Only the pixel is skipped: the walk goes on outside the surface and may come back.
            if (px >= 0 && py >= 0 && px < dragon.width && py < dragon.height)
                image.setPixel(static_cast<int>(px), static_cast<int>(py), dragon.pen);
        }
        x += step_x[code] * dragon.edge_length;
        y += step_y[code] * dragon.edge_length;
    }
    return image;
}

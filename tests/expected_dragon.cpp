// The picture a single-coloured dragon must leave on the surface, from the closed turn rule.
#include "tests/expected_dragon.h"

namespace {

// Fold j turns its new half left (+1) in one-way mode; alternating, odd folds turn right.
int fold_sign(int fold, bool alternating) {
    return alternating && fold % 2 == 1 ? -1 : +1;
}

// The turn between edge i and edge i + 1: with i = 2^v * m, m odd, the sign of fold v + 1 when
// m mod 4 is 1 and the opposite sign when it is 3.
int turn_after(long long i, bool alternating) {
    int v = 0;
    while (i % 2 == 0) {
        i /= 2;
        ++v;
    }
    const int sign = fold_sign(v + 1, alternating);
    return i % 4 == 1 ? sign : -sign;
}

} // namespace

QImage expected_dragon(const ExpectedDragon& dragon) {
    QImage image(dragon.width, dragon.height, QImage::Format_RGB32);
    image.fill(dragon.background);
    const long long edges = dragon.edges_drawn >= 0 ? dragon.edges_drawn : 1LL << dragon.order;
    const int step_x[] = {0, -1, 0, 1, 0};
    const int step_y[] = {0, 0, 1, 0, -1};
    long long x = dragon.start_x, y = dragon.start_y;
    int code = dragon.first_code;
    for (long long k = 1; k <= edges; ++k) {
        if (k > 1)
            code = (code - 1 + turn_after(k - 1, dragon.alternating) + 4) % 4 + 1;
        for (int pixel = 0; pixel <= dragon.edge_length; ++pixel) {
            const long long px = x + step_x[code] * pixel, py = y + step_y[code] * pixel;
            if (px >= 0 && py >= 0 && px < dragon.width && py < dragon.height)
                image.setPixel(static_cast<int>(px), static_cast<int>(py), dragon.pen);
        }
        x += step_x[code] * dragon.edge_length;
        y += step_y[code] * dragon.edge_length;
    }
    return image;
}

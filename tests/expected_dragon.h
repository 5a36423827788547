// What the in-process tests expect of a dragon, worked out on their own rather than by the
// program's code: the closed turn rule of the paper-folding sequence, the colours that a drawing
// uses, and the picture that a single-coloured dragon leaves on the surface.
#pragma once

#include <QImage>

#include <cstdint>

// Fold j turns its new half left (+1) in one-way mode; alternating, odd folds turn right.
int fold_sign(int fold, bool alternating);

// The turn between edge i and edge i + 1 (i from 1): with i = 2^v * m, m odd, the sign of fold
// v + 1 when m mod 4 is 1 and the opposite sign when it is 3.
int turn_after_edge(std::uint32_t i, bool alternating);

// A direction code (1 left, 2 down, 3 right, 4 up) after a quarter turn left (+1) or right (-1).
std::uint8_t turned(std::uint8_t code, int turn);

// The first of the elements 1 to length of a table of codes, indexed from 1 as turn_table is, that
// breaks the turn rule from the first code; 0 when none does.
std::int32_t first_break_of_the_turn_rule(const std::uint8_t* table, std::int32_t length,
                                          bool alternating, std::uint8_t first_code);

// The backgrounds, and the single colours by colour_choice 1 to 4.
constexpr QRgb grey = qRgb(127, 127, 127);
constexpr QRgb white = qRgb(255, 255, 255);
constexpr QRgb single_colours[5] = {0, qRgb(255, 255, 255), qRgb(0, 100, 0), qRgb(230, 140, 140),
                                    qRgb(0, 0, 120)};
constexpr QRgb dark_green = single_colours[2];
constexpr QRgb pink = single_colours[3];

struct ExpectedDragon {
    int width, height;      // the surface
    int order, edge_length; // folds and pixels per edge
    bool alternating;       // turn mode
    int first_code;         // 1 left, 2 down, 3 right, 4 up
    int start_x, start_y;
    QRgb background, pen;
    long long edges_drawn = -1; // draw only the first edges_drawn edges; -1: all
};

QImage expected_dragon(const ExpectedDragon& dragon);

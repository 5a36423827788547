// The picture a single-coloured dragon must leave on the surface, worked out from the closed turn
// rule of the paper-folding sequence rather than by folding.
#pragma once

#include <QImage>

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

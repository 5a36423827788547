// The colours of a dragon: the five colour schemes, with the name that the parameters dialog
// shows for each and the word that the command line takes, and the backgrounds they are drawn on.
// The one table of them: the renderer, the dialog and the command line read it.
#pragma once

#include "platform/fixed_text.h"
#include "platform/window_services.h"

#include <cstdint>

struct Rgb {
    std::int32_t red, green, blue;
};

struct ColourScheme {
    text_view name; // the caption of its button in the parameters dialog
    text_view word; // its word on the command line
    Rgb pen;        // a single colour's pen; the gradient takes its colours from the palette
};

// Schemes 1 to 4 are the single colours, by colour_choice; scheme 5 is the gradient, which
// multicolour chooses.
constexpr int single_colour_count = 4;
constexpr int gradient_scheme = single_colour_count + 1;

inline constexpr ColourScheme colour_schemes[gradient_scheme + 1] = {
    // 1-based
    {},
    {u"белый", u"white", {255, 255, 255}},
    {u"зелёный", u"green", {0, 100, 0}},
    {u"розовый", u"pink", {230, 140, 140}},
    {u"синий", u"blue", {0, 0, 120}},
    {u"разноцветный", u"gradient", {}},
};

// A single colour is drawn on the grey that start-up paints, the gradient on white.
inline constexpr Rgb single_colour_background = {127, 127, 127};
inline constexpr Rgb gradient_background = {255, 255, 255};

inline colour_value colour_of(const Rgb& colour) {
    return rgb(colour.red, colour.green, colour.blue);
}

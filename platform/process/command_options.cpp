// The rows of the command line's options, with the ranges, words and defaults of the program's
// tables (picture_choices).
#include "platform/process/command_options.h"

#include "platform/process/help_text.h"
#include "platform/qt_text.h"

#include <algorithm>
#include <cassert>
#include <span>

namespace platform {

namespace {

// The words of --turns, by alternating_turns.
QStringList turn_words() {
    // The position of a word in this list is the number stored for it: row "turns" casts the index
    // straight into alternating_turns, so "one-way" is 0 and "alternating" is 1. Swapping the
    // words would turn the meaning of --turns round, and the default named in its help with it.
    return {QStringLiteral("one-way"), QStringLiteral("alternating")};
}

// The words of --colour, by colour scheme: the single colours by colour_choice, then the
// gradient.
QStringList colour_words() {
    // The gradient's word has to stay last: command_options takes constLast() for its name and
    // size() - 1 for its index. The words before it stand for colour_choice from 1, so the word at
    // index 2 is colour 3.
    QStringList words;
    for (const text_view word : picture_choices.colour_words)
        words << shown_text(word);
    return words;
}

// The numbers of the presets, video_choice from 1.
ValueRange preset_range() {
    // Presets are counted from 1, so the highest number equals the count of surfaces: five
    // surfaces would give 1 to 5. The cast is needed because braces refuse to narrow a size_t by
    // themselves.
    return {1, static_cast<std::int32_t>(picture_choices.surfaces.size())};
}

// The surfaces of the presets, two to a line, each with its number, its answer and its size.
QStringList surface_lines(std::span<const SurfaceChoice> surfaces) {
    // First every cell is made and measured, then they are joined in pairs, since the second
    // column can be placed only when the widest cell is known.
    QStringList cells;
    qsizetype widest = 0;
    for (std::size_t index = 0; index < surfaces.size(); ++index) {
        const SurfaceChoice& surface = surfaces[index];
        // One arg call with all the texts fills the four places in a single pass, so a percent
        // sign inside the surface's own words is not taken for a place to fill. The index counts
        // from 0 and the preset from 1, hence the + 1.
        cells << QStringLiteral("%1: %2, %3 x %4")
                     .arg(QString::number(index + 1), shown_text(surface.memory),
                          QString::number(surface.width), QString::number(surface.height));
        widest = std::max(widest, cells.constLast().size());
    }
    QStringList lines;
    // The left cell is padded to the widest one plus six blanks, so that the right cells line up:
    // with a widest cell of 20 characters they start after 26. With an odd number of surfaces the
    // last cell has no partner and stands alone, unpadded; without that test cells[index + 1]
    // would reach past the end. No surfaces give no lines.
    for (qsizetype index = 0; index < cells.size(); index += 2)
        lines << (index + 1 < cells.size()
                      ? cells[index].leftJustified(widest + 6) + cells[index + 1]
                      : cells[index]);
    return lines;
}

QString folds_help(const PictureChoices& choices) {
    // The sentence below holds only while 0 stands as the general default, leaving the count to
    // the preset. A default of its own would make the help wrong, and a build with assertions
    // stops here.
    assert(choices.defaults.fold_count == 0 &&
           "the help gives each preset's own fold count as the default");
    QStringList preset_folds;
    // Taken in the order of the surfaces, so the first number belongs to preset 1, as the sentence
    // promises.
    for (const SurfaceChoice& surface : choices.surfaces)
        preset_folds << QString::number(surface.fold_count);
    return QStringLiteral("the number of folds, for 2^N edges; default: what the window offers "
                          "for the preset, %1 for presets 1 to %2")
        .arg(listed(preset_folds, QStringLiteral(" and ")))
        .arg(choices.surfaces.size());
}

QString size_help(const PictureChoices& choices) {
    const ValueRange& sides = choices.surface_sides;
    // The first factor is widened so that the whole product is worked out in 64 bits. A highest
    // side of 32768, for example, gives 32768 x 32768 x 4 = 4294967296 bytes, which no 32-bit
    // number holds; shifted right by 30 that is 4 GiB. The shift drops any fraction of a GiB.
    const std::int64_t largest_surface_bytes = std::int64_t{sides.highest} * sides.highest * 4;
    // Each arg call fills the lowest place number still left, wherever it occurs, so the highest
    // side goes into all three %2 at once. The calls must therefore stay in the order of the
    // numbers.
    return QStringLiteral("the surface in pixels instead of the preset's, each side %1-%2; the "
                          "rest of the preset stays, and the dragon is fitted unless --start is "
                          "given. A .bmp or .png needs 4 bytes of memory a pixel for its "
                          "surface, %3 GiB for %2 x %2; an .svg needs no surface")
        .arg(sides.lowest)
        .arg(sides.highest)
        .arg(largest_surface_bytes >> 30);
}

QString fit_help(const PictureChoices& choices) {
    return QStringLiteral("the whole dragon in the middle of the surface, with the longest edge "
                          "from %1 to %2 that lets it fit (an --edge that is given is kept); "
                          "where not even %1 fits, it is centred and cut at the borders")
        .arg(choices.edge_lengths.lowest)
        .arg(choices.edge_lengths.highest);
}

// A pixel on paper, in pixels an inch (--dpi): from one pixel an inch to ten thousand.
constexpr ValueRange dots_per_inch = {1, 10000};
// Divides pixels an inch into pixels a metre, the unit that the picture's style keeps.
constexpr double metres_an_inch = 0.0254;

// The 2^21 edges and the bytes an edge are written out here and not taken from a constant, so a
// change to how the line is written has to be carried over by hand.
QString plotter_help() {
    return QStringLiteral("an .svg of the dragon's centre line for a pen plotter or a laser "
                          "cutter, instead of its pixels: one path in the order of drawing, a "
                          "new one only where the colour changes (in the gradient at every "
                          "edge) or after 2^21 edges, each starting where the last one ended; "
                          "nothing cut, no background, the size in millimetres at the density "
                          "of --dpi. Rendered at that density on the background, it gives the "
                          "same pixels. Some 3 bytes an edge in one colour, 46 in the gradient");
}

// Needs command.format to be set, as it is followed without a test; that is why the question waits
// until the options are read. An empty text means that the option applies.
QString plotter_not_applicable(const PictureCommand& command) {
    return command.format->kind == PictureKind::svg
               ? QString()
               : QStringLiteral("only an .svg file holds the line; give a name ending in .svg");
}

// The default is filled in from surface_pixels_per_metre, but the "about 100 dpi" beside it is
// fixed text and has to be kept in step.
QString dpi_help() {
    return QStringLiteral("the size of a pixel on paper, in pixels an inch, whole or with a "
                          "decimal point, which a .bmp or a .png states and by which an .svg "
                          "for a plotter is measured; default %1 pixels a metre (about 100 "
                          "dpi). An .svg of pixels is in CSS pixels, 96 an inch")
        .arg(platform::surface_pixels_per_metre);
}

QString dpi_not_applicable(const PictureCommand& command) {
    // A .bmp or .png can state a density and a plotter's .svg is measured by one, so just an .svg
    // without --plotter is turned down. As style.plotter is looked at after the reading, --dpi may
    // come before --plotter on the command line.
    return command.format->kind != PictureKind::svg || command.style.plotter
               ? QString()
               : QStringLiteral("an .svg without --plotter is in CSS pixels, 96 an inch; give "
                                "--plotter for one in millimetres");
}

} // namespace

std::vector<CommandOption> command_options() {
    const PictureChoices& choices = picture_choices;
    const PictureRequest& defaults = choices.defaults;
    const QStringList turns = turn_words();
    const QStringList colours = colour_words();
    // colour_choice counts from 1 and the list from 0, so colour 3 is found at index 2. A default
    // of multicolour goes before the single colour, which is set either way.
    const QString default_colour =
        defaults.multicolour ? colours.constLast() : colours[defaults.colour_choice - 1];
    // Designated initialisers must follow the order in which CommandOption declares its members.
    // What a row leaves out keeps the default there: without a role it is a choice, and without
    // not_applicable it has no objection to any picture.
    return {
        {.name = "render",
         .value = picture_file(),
         .help = QStringLiteral("the picture's file: .bmp (24 bits, uncompressed), .png, or .svg "
                                "(the edges as lines, the same pixels when rendered at scale 1); "
                                "an existing file is replaced only once the new one is written "
                                "whole"),
         .role = OptionRole::picture},
        {.name = "preset",
         .value = whole_number(preset_range(),
                               [](PictureCommand& command, std::int32_t preset) {
                                   command.request.video_choice = preset;
                               }),
         .help = QStringLiteral("the surface, as the video memory question offers it; default %1")
                     .arg(defaults.video_choice),
         .table = surface_lines(choices.surfaces)},
        {.name = "folds",
         .value = whole_number(choices.fold_counts,
                               [](PictureCommand& command, std::int32_t folds) {
                                   command.request.fold_count = folds;
                               }),
         .help = folds_help(choices)},
        {.name = "edge",
         .value = whole_number(choices.edge_lengths,
                               [](PictureCommand& command, std::int32_t length) {
                                   command.request.edge_length = length;
                                   // The length alone can't show whether it was typed, since it
                                   // has a default. The flag does, even when the typed length
                                   // equals the default, and fitting keeps an edge that was given.
                                   command.request.edge_given = 1;
                               }),
         .help = QStringLiteral("the length of an edge in pixels; default %1")
                     .arg(defaults.edge_length)},
        {.name = "turns",
         .value = one_word(turns,
                           [](PictureCommand& command, qsizetype turn) {
                               command.request.alternating_turns = static_cast<std::int32_t>(turn);
                           }),
         .help = QStringLiteral("all folds turn the same way, or they alternate; default ") +
                 turns[defaults.alternating_turns]},
        {.name = "colour",
         .value =
             one_word(colours,
                      [gradient = colours.size() - 1](PictureCommand& command, qsizetype colour) {
                          // The gradient keeps the single colour, as the dialog does.
                          if (colour == gradient)
                              command.request.multicolour = 1;
                          else
                              command.request.colour_choice = static_cast<std::int32_t>(colour) + 1;
                      }),
         .help = QStringLiteral("one colour on grey, or the %1-colour gradient on white; "
                                "default %2")
                     .arg(QString::number(choices.gradient_length), default_colour)},
        {.name = "size",
         .value = number_pair(u'x', QStringLiteral("WxH"), QStringLiteral("WIDTHxHEIGHT"),
                              choices.surface_sides,
                              [](PictureCommand& command, std::int32_t width, std::int32_t height) {
                                  // Just the two sides are set; video_choice is left alone, so the
                                  // rest of the preset still counts.
                                  command.request.width = width;
                                  command.request.height = height;
                              }),
         .help = size_help(choices)},
        {.name = "start",
         .value = number_pair(u',', QStringLiteral("X,Y"), QStringLiteral("X,Y"),
                              choices.start_coordinates,
                              [](PictureCommand& command, std::int32_t x, std::int32_t y) {
                                  // The flag tells a typed start from the preset's own, which the
                                  // coordinates by themselves would not show.
                                  command.request.start_given = 1;
                                  command.request.start_x = x;
                                  command.request.start_y = y;
                              }),
         .help = QStringLiteral("the dragon's first corner in pixels of the surface, each a whole "
                                "number from %1 to %2; default: the preset's start point")
                     .arg(choices.start_coordinates.lowest)
                     .arg(choices.start_coordinates.highest)},
        {.name = "fit",
         .value = no_value([](PictureCommand& command) { command.request.fit = 1; }),
         .help = fit_help(choices),
         .excludes = "start",
         .why_excluded = "the dragon is either fitted or starts where you say; give one of them"},
        {.name = "plotter",
         .value = no_value([](PictureCommand& command) { command.style.plotter = true; }),
         .help = plotter_help(),
         .not_applicable = plotter_not_applicable},
        {.name = "dpi",
         .value = decimal_number(dots_per_inch,
                                 [](PictureCommand& command, double dpi) {
                                     // 300 pixels an inch become 300 / 0.0254, about 11811 pixels
                                     // a metre. The range was checked in inches, so the stored
                                     // value runs from about 39 to 393701.
                                     command.style.pixels_per_metre = dpi / metres_an_inch;
                                 }),
         .help = dpi_help(),
         .not_applicable = dpi_not_applicable},
        {.name = "verbose",
         .value = no_value([](PictureCommand& command) { command.verbose = true; }),
         .help = QStringLiteral("tell how many edges were drawn and how long it took, and when a "
                                "fitted dragon is cut at the borders")},
        {.name = "help",
         .help = QStringLiteral("this text"),
         .role = OptionRole::answer,
         .short_name = "h",
         .answer = help_text},
        {.name = "version",
         .help = QStringLiteral("the program's version"),
         .role = OptionRole::answer,
         .short_name = "v",
         .answer = version_text},
    };
}

QString option_text(const char* name) {
    // The rows keep their names without dashes, so the dashes are added here. The name must not be
    // null and is read as Latin-1.
    return QStringLiteral("--") + QLatin1StringView(name);
}

} // namespace platform

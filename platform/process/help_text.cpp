// The command line's help, with the ranges, words and defaults of the program's tables.
#include "platform/process/help_text.h"

#include "platform/qt_text.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>

namespace platform {

// The order is relied on: help_text indexes this list with defaults.alternating_turns, so false
// must find "one-way" at 0 and true "alternating" at 1.
QStringList turn_words() {
    return {QStringLiteral("one-way"), QStringLiteral("alternating")};
}

// The words keep the table's order, which help_text relies on: it takes the last word for the
// gradient and counts the single colours from the front. A word added after the gradient's would
// be shown as the default whenever that default is the gradient.
QStringList colour_words() {
    QStringList words;
    for (const text_view word : picture_choices.colour_words)
        words << shown_text(word);
    return words;
}

// Presets are numbered from 1, and the upper end follows the table: four surfaces give 1 to 4.
ValueRange preset_range() {
    return {1, static_cast<std::int32_t>(picture_choices.surfaces.size())};
}

namespace {

QString range_text(const ValueRange& range) {
    return QStringLiteral("%1-%2").arg(range.lowest).arg(range.highest);
}

// The help's lines of an option start in this column: beside its name when there is room.
constexpr qsizetype description_column = 19;

// Lays out one option. Every further line is joined with the same indent, so all descriptions
// start in one column, and the closing line end lets help_text append entries one after another.
QString option_entry(const QString& name, const QStringList& lines) {
    const QString indent(description_column, u' ');
    QString entry = QStringLiteral("  ") + name;
    // The 2 keeps at least two spaces between name and description. "--render FILE" makes an entry
    // of 15 characters with its indent, and 17 fits in 19, so it is padded; a name longer than 15
    // characters gets a line to itself.
    if (entry.size() + 2 <= description_column)
        entry = entry.leftJustified(description_column);
    else
        entry += u'\n' + indent;
    return entry + lines.join(u'\n' + indent) + u'\n';
}

// The surfaces of the presets, two to a line, each with its number, its answer and its size.
QStringList surface_lines(std::span<const SurfaceChoice> surfaces) {
    QStringList cells;
    // The widest cell has to be known before any is padded, hence one loop to build the cells and
    // a second to pair them.
    qsizetype widest = 0;
    for (std::size_t index = 0; index < surfaces.size(); ++index) {
        const SurfaceChoice& surface = surfaces[index];
        // The numbers are made strings so that one arg call fills all four markers at once; a
        // percent sign in the surface's own text is then not taken for a marker.
        cells << QStringLiteral("%1: %2, %3 x %4")
                     .arg(QString::number(index + 1), shown_text(surface.memory),
                          QString::number(surface.width), QString::number(surface.height));
        widest = std::max(widest, cells.constLast().size());
    }
    QStringList lines;
    // Left cells are padded to the widest plus six spaces, so the right ones line up. With an odd
    // count the last cell stands alone: five cells give lines of two, two and one.
    for (qsizetype index = 0; index < cells.size(); index += 2)
        lines << (index + 1 < cells.size()
                      ? cells[index].leftJustified(widest + 6) + cells[index + 1]
                      : cells[index]);
    return lines;
}

} // namespace

// Limits and defaults are read from picture_choices at each call, so a change in the table shows
// here by itself; the wording around them is fixed text and has to be kept in step by hand. The
// text ends with its own line end, as the caller writes it out unchanged.
QString help_text() {
    const PictureChoices& choices = picture_choices;
    const PictureRequest& defaults = choices.defaults;
    // A fold count of 0 in the defaults stands for the preset's own count, and the --folds entry
    // below is worded for that case alone.
    assert(defaults.fold_count == 0 &&
           "the help gives each preset's own fold count as the default");
    const QStringList colours = colour_words();
    const QStringList turns = turn_words();
    // The gradient takes precedence over colour_choice. Otherwise colour_choice counts from 1, so
    // 1 picks the word at index 0, and a 0 there would index before the list.
    const QString default_colour =
        defaults.multicolour ? colours.constLast() : colours[defaults.colour_choice - 1];
    QStringList preset_folds;
    for (const SurfaceChoice& surface : choices.surfaces)
        preset_folds << QString::number(surface.fold_count);

    QString text = QStringLiteral(
        "Usage:\n"
        "  dragon                           the program's window\n"
        "  dragon --render FILE [options]   a dragon into a file, without a window or a display\n"
        "  dragon --help | --version\n"
        "\n"
        "Picture options; all but --render may be left out:\n");
    text += option_entry(
        QStringLiteral("--render FILE"),
        {QStringLiteral("the picture's file: .bmp (24 bits, uncompressed), .png, or .svg (the"),
         QStringLiteral("edges as lines, the same pixels when rendered at scale 1); an existing"),
         QStringLiteral("file is replaced only once the new one is written whole")});
    text += option_entry(QStringLiteral("--preset ") + range_text(preset_range()),
                         QStringList{QStringLiteral("the surface, as the video memory question "
                                                    "offers it; default %1")
                                         .arg(defaults.video_choice)} +
                             surface_lines(choices.surfaces));
    text += option_entry(
        QStringLiteral("--folds ") + range_text(choices.fold_counts),
        {QStringLiteral("the number of folds, for 2^N edges; default: what the window offers"),
         QStringLiteral("for the preset, %1 for presets 1 to %2")
             .arg(listed(preset_folds, QStringLiteral(" and ")))
             .arg(choices.surfaces.size())});
    text += option_entry(
        QStringLiteral("--edge ") + range_text(choices.edge_lengths),
        {QStringLiteral("the length of an edge in pixels; default %1").arg(defaults.edge_length)});
    text +=
        option_entry(QStringLiteral("--turns ") + turns.join(u'|'),
                     {QStringLiteral("all folds turn the same way, or they alternate; default ") +
                      turns[defaults.alternating_turns]});
    text += option_entry(QStringLiteral("--colour ") + colours.join(u'|'),
                         {QStringLiteral("one colour on grey, or the %1-colour gradient on white; "
                                         "default %2")
                              .arg(QString::number(choices.gradient_length), default_colour)});
    const ValueRange& sides = choices.surface_sides;
    // Widened before multiplying, as the product can pass 32 bits: a side of 32768 gives
    // 4294967296 bytes. The shift by 30 below turns bytes into whole GiB, rounding down, so that
    // side shows as 4.
    const std::int64_t largest_surface_bytes = std::int64_t{sides.highest} * sides.highest * 4;
    text += option_entry(
        QStringLiteral("--size WxH"),
        {QStringLiteral("the surface in pixels instead of the preset's, each side %1-%2;")
             .arg(sides.lowest)
             .arg(sides.highest),
         QStringLiteral("the rest of the preset stays, and the dragon is fitted unless --start"),
         QStringLiteral("is given. A .bmp or .png needs 4 bytes of memory a pixel for its"),
         QStringLiteral("surface, %1 GiB for %2 x %2; an .svg needs no surface")
             .arg(largest_surface_bytes >> 30)
             .arg(sides.highest)});
    const ValueRange& starts = choices.start_coordinates;
    text += option_entry(
        QStringLiteral("--start X,Y"),
        {QStringLiteral("the dragon's first corner in pixels of the surface, each a whole"),
         QStringLiteral("number from %1 to %2; default: the preset's start point")
             .arg(starts.lowest)
             .arg(starts.highest)});
    text += option_entry(
        QStringLiteral("--fit"),
        {QStringLiteral("the whole dragon in the middle of the surface, with the longest edge"),
         QStringLiteral("from %1 to %2 that lets it fit (an --edge that is given is kept);")
             .arg(choices.edge_lengths.lowest)
             .arg(choices.edge_lengths.highest),
         QStringLiteral("where not even %1 fits, it is centred and cut at the borders")
             .arg(choices.edge_lengths.lowest)});
    text += option_entry(QStringLiteral("--verbose"),
                         {QStringLiteral("tell how many edges were drawn and how long it took,"),
                          QStringLiteral("and when a fitted dragon is cut at the borders")});
    text += option_entry(QStringLiteral("-h, --help"), {QStringLiteral("this text")});
    text +=
        option_entry(QStringLiteral("-v, --version"), {QStringLiteral("the program's version")});
    // The statuses come from the constants that the command line returns, so the numbers told here
    // match the real exit codes.
    text +=
        QStringLiteral("\n"
                       "Qt's own options (-platform, -style and the others) apply to the window; a "
                       "picture made\n"
                       "without one has no use for them.\n"
                       "Exit status: %1 the picture is written, %2 the file or the standard output "
                       "could not be\n"
                       "written, %3 a wrong command line.\n")
            .arg(status_done)
            .arg(status_not_written)
            .arg(status_wrong_command_line);
    return text;
}

} // namespace platform

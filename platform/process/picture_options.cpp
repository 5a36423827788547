// Reading the picture's options: each value once, each number within its range, each word one
// of its words, and the size, the first corner and the fit that exclude one another.
#include "platform/process/picture_options.h"

#include "platform/files/picture_file.h"
#include "platform/process/help_text.h"
#include "platform/qt_text.h"

#include <QCommandLineParser>
#include <QStringList>

#include <array>
#include <utility>

namespace platform {

namespace {

// The picture's numbers, with their ranges from the program's tables.
struct NumberOption {
    const char* name;
    ValueRange range;
    // A pointer to a member lets the one loop in read_picture_request store each number in its own
    // field of the request.
    std::int32_t PictureRequest::*field;
};

// The table is built on each call and takes its ranges from picture_choices at that moment. Its
// order is also the order of checking, so with a wrong --preset and a wrong --edge the message is
// about --preset.
std::array<NumberOption, 3> number_options() {
    const PictureChoices& choices = picture_choices;
    return {{
        {"preset", preset_range(), &PictureRequest::video_choice},
        {"folds", choices.fold_counts, &PictureRequest::fold_count},
        {"edge", choices.edge_lengths, &PictureRequest::edge_length},
    }};
}

// The one value of an option, or a mistake when it is given more than once.
std::optional<QString> single_value(const QCommandLineParser& parser, const char* name,
                                    QString& problem) {
    // values() gives every occurrence, while value() would quietly give the last one and hide a
    // repeated option.
    const QStringList values = parser.values(QLatin1StringView(name));
    if (values.size() > 1) {
        QStringList shown;
        for (const QString& value : values)
            shown << quoted(value);
        problem = QStringLiteral("%1 given %2 times (%3): give it once")
                      .arg(option_text(name))
                      .arg(values.size())
                      .arg(shown.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    // An option that was not given has no values, and value(0) then yields an empty string instead
    // of a mistake. Callers that must tell this from a typed empty value ask isSet.
    return values.value(0);
}

// The word's position among the words, or a mistake that lists them.
std::optional<qsizetype> word_value(const QString& value, const char* name,
                                    const QStringList& words, QString& problem) {
    // The match is exact, upper and lower case included. The position is itself the result, so the
    // order of the words must agree with the numbers that the request stores.
    const qsizetype index = words.indexOf(value);
    if (index >= 0)
        return index;
    // The three texts go in with one arg call, so a typed value that contains "%3" is shown as it
    // is and not filled in.
    problem = QStringLiteral("%1 %2: must be %3")
                  .arg(option_text(name), quoted(value), listed(words, QStringLiteral(" or ")));
    return std::nullopt;
}

// Two whole numbers joined by the separator ("3840x2160", "-20,35"), each within the range; a
// mistake that says what is wanted otherwise.
std::optional<std::pair<std::int32_t, std::int32_t>>
number_pair(const QString& value, const char* name, QChar separator, const char* form,
            const ValueRange& range, QString& problem) {
    // Empty parts are kept: "3840x" splits into "3840" and "", and the empty one fails as a number
    // below. "1x2x3" gives three parts and is refused by the count.
    const QStringList parts = value.split(separator);
    bool both_numbers = parts.size() == 2;
    std::int32_t numbers[2] = {};
    // The loop's condition looks at both_numbers before parts is indexed, so a value with too few
    // parts is not read past its end.
    for (qsizetype index = 0; both_numbers && index < 2; ++index) {
        bool is_number = false;
        // toInt also fails on a number too large for an int. For "-20,35" the two rounds give -20
        // and 35, and each must lie within the same range.
        const int number = parts[index].toInt(&is_number, 10);
        both_numbers = is_number && number >= range.lowest && number <= range.highest;
        numbers[index] = number;
    }
    if (both_numbers)
        return std::pair{numbers[0], numbers[1]};
    problem = QStringLiteral("%1 %2: must be %3, each a whole number from %4 to %5")
                  .arg(option_text(name), quoted(value), QLatin1StringView(form))
                  .arg(range.lowest)
                  .arg(range.highest);
    return std::nullopt;
}

// Where the dragon stands: --size, --start and --fit into the request. A chosen size fits the
// dragon unless a first corner is chosen too; a first corner and a fit exclude each other.
bool read_placement(const QCommandLineParser& parser, PictureRequest& request, QString& problem) {
    const PictureChoices& choices = picture_choices;
    if (parser.isSet(QStringLiteral("size"))) {
        const std::optional<QString> value = single_value(parser, "size", problem);
        if (!value)
            return false;
        const auto size =
            number_pair(*value, "size", u'x', "WIDTHxHEIGHT", choices.surface_sides, problem);
        if (!size)
            return false;
        request.width = size->first;
        request.height = size->second;
    }
    if (parser.isSet(QStringLiteral("start"))) {
        const std::optional<QString> value = single_value(parser, "start", problem);
        if (!value)
            return false;
        const auto start =
            number_pair(*value, "start", u',', "X,Y", choices.start_coordinates, problem);
        if (!start)
            return false;
        request.start_given = 1;
        request.start_x = start->first;
        request.start_y = start->second;
    }
    const bool fit = parser.isSet(QStringLiteral("fit"));
    // By now a given --start has been read and found good, so a malformed corner is reported as
    // such before this conflict is.
    if (fit && request.start_given) {
        problem = QStringLiteral("--fit and --start %1: the dragon is either fitted or starts "
                                 "where you say; give one of them")
                      .arg(quoted(parser.value(QStringLiteral("start"))));
        return false;
    }
    // The whole "or" is the condition of the 1 or 0. With the default corner not given, an
    // accepted --size alone yields 1, --size with --start yields 0, and --fit yields 1 with or
    // without a size. A width other than 0 stands for a chosen size here.
    request.fit = fit || (request.width != 0 && !request.start_given) ? 1 : 0;
    return true;
}

} // namespace

QString quoted(const QString& value) {
    return u'\'' + value + u'\'';
}

QString option_text(const char* name) {
    return QStringLiteral("--") + QLatin1StringView(name);
}

// Checks run in a fixed order: file name, numbers, turns, colour, placement. The first mistake
// fills problem and ends the reading with nullopt. file_name is set as soon as its extension is
// accepted, so it may hold a name although a later option fails; go by the returned value.
std::optional<PictureRequest> read_picture_request(const QCommandLineParser& parser,
                                                   QString& file_name, QString& problem) {
    // The request starts as the program's defaults, and an option that is absent leaves its field
    // as it was.
    PictureRequest request = picture_choices.defaults;
    const std::optional<QString> render = single_value(parser, "render", problem);
    if (!render)
        return std::nullopt;
    const PictureFormat* format = picture_format_named_by(*render);
    if (format == nullptr) {
        problem = QStringLiteral("--render %1: the file name must end in %2")
                      .arg(quoted(*render), listed(picture_suffixes(), QStringLiteral(" or ")));
        return std::nullopt;
    }
    file_name = *render;
    // The extension decides this too: an SVG file asks for the edges only, other formats do not.
    request.edges_only = format->kind == PictureKind::svg ? 1 : 0;
    for (const NumberOption& number : number_options()) {
        const std::optional<QString> value = single_value(parser, number.name, problem);
        if (!value)
            return std::nullopt;
        // An absent option comes through single_value as an empty string. It must be skipped
        // before the parsing, which would refuse that string as no number.
        if (!parser.isSet(QLatin1StringView(number.name)))
            continue;
        bool is_number = false;
        const int given = value->toInt(&is_number, 10);
        // is_number has to be tested besides the range: a failed toInt returns 0, which a range
        // might allow.
        if (!is_number || given < number.range.lowest || given > number.range.highest) {
            problem = QStringLiteral("%1 %2: must be a whole number from %3 to %4")
                          .arg(option_text(number.name), quoted(*value))
                          .arg(number.range.lowest)
                          .arg(number.range.highest);
            return std::nullopt;
        }
        request.*number.field = given;
    }
    // Recorded apart from the length, because a typed length equal to the default could not be
    // told from no option at all.
    request.edge_given = parser.isSet(QStringLiteral("edge")) ? 1 : 0;
    if (parser.isSet(QStringLiteral("turns"))) {
        const std::optional<QString> value = single_value(parser, "turns", problem);
        if (!value)
            return std::nullopt;
        const std::optional<qsizetype> turns = word_value(*value, "turns", turn_words(), problem);
        if (!turns)
            return std::nullopt;
        request.alternating_turns = static_cast<std::int32_t>(*turns);
    }
    if (parser.isSet(QStringLiteral("colour"))) {
        const std::optional<QString> value = single_value(parser, "colour", problem);
        if (!value)
            return std::nullopt;
        // The list is kept for two uses, the search and the test for the last word. With five
        // words, position 4 is the gradient since 4 + 1 = 5, while position 1 becomes
        // colour_choice 2, as the choices count from 1.
        const QStringList words = colour_words();
        const std::optional<qsizetype> colour = word_value(*value, "colour", words, problem);
        if (!colour)
            return std::nullopt;
        // The last word is the gradient's, which keeps the single colour as the dialog does.
        if (*colour + 1 == words.size())
            request.multicolour = 1;
        else
            request.colour_choice = static_cast<std::int32_t>(*colour) + 1;
    }
    if (!read_placement(parser, request, problem))
        return std::nullopt;
    return request;
}

} // namespace platform

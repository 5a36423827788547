// The command line, read with QCommandLineParser: our own options, checked against the choices
// that the program's tables give (picture_choices), and Qt's. --render FILE becomes a request for
// the program's picture routine, which draws on a thread of its own and has the files room write
// the file; the help, the version and one line about any mistake are answered here.
#include "platform/process/command_line.h"

#include "platform/files/native_names.h"
#include "platform/files/picture_file.h"
#include "platform/process/help_text.h"
#include "platform/qt_text.h"
#include "platform/surface/surface_lock.h"
#include "platform/window_services.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace {

constexpr const char* help_hint = "see dragon --help";

// Qt's own options, as Qt's help lists them. They are accepted, and left to Qt, for the window;
// a picture made without a window has no use for them.
struct QtOption {
    const char* name;
    bool takes_value;
};
constexpr QtOption qt_options[] = {
    {"qmljsdebugger", true}, {"platform", true},     {"platformpluginpath", true},
    {"platformtheme", true}, {"plugin", true},       {"qwindowgeometry", true},
    {"qwindowicon", true},   {"qwindowtitle", true}, {"reverse", false},
    {"session", true},       {"display", true},      {"geometry", true},
    {"style", true},         {"stylesheet", true},   {"widgetcount", false},
};

// The options of a picture besides --render, which they need.
constexpr const char* picture_option_names[] = {"preset", "folds", "edge", "turns",  "colour",
                                                "size",   "start", "fit",  "verbose"};

// The picture's numbers, with their ranges from the program's tables.
struct NumberOption {
    const char* name;
    ValueRange range;
    std::int32_t PictureRequest::*field;
};

std::array<NumberOption, 3> number_options() {
    const PictureChoices& choices = picture_choices;
    return {{
        {"preset", preset_range(), &PictureRequest::video_choice},
        {"folds", choices.fold_counts, &PictureRequest::fold_count},
        {"edge", choices.edge_lengths, &PictureRequest::edge_length},
    }};
}

// Writes the text as the command line's bytes: a name given in bytes that are no UTF-8 goes out
// as those bytes again (see text_of_native_name).
void say(std::FILE* stream, const QString& text) {
    const QByteArray bytes = native_name_of_text(text);
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

// The help or the version on the standard output. A write that fails there (a full disk, a
// closed output) is a failure too, told on the standard error, as GNU tools tell it.
int answer(const QString& text) {
    say(stdout, text);
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return status_done;
    const int error = errno;
    std::fprintf(stderr, "dragon: write error on the standard output: %s\n", std::strerror(error));
    return status_not_written;
}

// A value as a line shows it: quoted, so that an empty one or one with blanks shows.
QString quoted(const QString& value) {
    return u'\'' + value + u'\'';
}

int mistake(const QString& line) {
    say(stderr, QStringLiteral("dragon: %1\n").arg(line));
    return status_wrong_command_line;
}

QString option_text(const char* name) {
    return QStringLiteral("--") + QLatin1StringView(name);
}

// The options as the parser knows them: ours, which help_text describes, and Qt's.
struct Options {
    QCommandLineOption render{QStringLiteral("render"), {}, QStringLiteral("FILE")};
    QCommandLineOption preset{QStringLiteral("preset"), {}, QStringLiteral("NUMBER")};
    QCommandLineOption folds{QStringLiteral("folds"), {}, QStringLiteral("NUMBER")};
    QCommandLineOption edge{QStringLiteral("edge"), {}, QStringLiteral("NUMBER")};
    QCommandLineOption turns{QStringLiteral("turns"), {}, QStringLiteral("WORD")};
    QCommandLineOption colour{QStringLiteral("colour"), {}, QStringLiteral("WORD")};
    QCommandLineOption size{QStringLiteral("size"), {}, QStringLiteral("WxH")};
    QCommandLineOption start{QStringLiteral("start"), {}, QStringLiteral("X,Y")};
    QCommandLineOption fit{QStringLiteral("fit")};
    QCommandLineOption verbose{QStringLiteral("verbose")};
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")}};

    void add_to(QCommandLineParser& parser) const {
        parser.addOptions(
            {render, preset, folds, edge, turns, colour, size, start, fit, verbose, help, version});
        for (const QtOption& qt : qt_options) {
            QCommandLineOption option(QLatin1StringView(qt.name));
            if (qt.takes_value)
                option.setValueName(QStringLiteral("VALUE"));
            parser.addOption(option);
        }
    }

    // Every option's names, ours and Qt's, without their dashes.
    QStringList names() const {
        QStringList all;
        for (const QCommandLineOption* option :
             {&render, &preset, &folds, &edge, &turns, &colour, &verbose, &help, &version})
            all += option->names();
        for (const QtOption& qt : qt_options)
            all += QLatin1StringView(qt.name);
        return all;
    }

    // Our options that take a value.
    std::array<const QCommandLineOption*, 6> with_values() const {
        return {&render, &preset, &folds, &edge, &turns, &colour};
    }
};

// The line for an option whose value is missing: for --render, the file name.
QString needs_value(const QString& typed) {
    const QString what = typed.endsWith(QStringLiteral("render")) ? QStringLiteral("a file name")
                                                                  : QStringLiteral("a value");
    return QStringLiteral("%1 needs %2; %3").arg(typed, what, help_hint);
}

// Where the parser took an option for the value of the one before it (--render --folds 3), the
// line that names the option that lacks its value; nothing otherwise. A value that only starts
// with a dash ("-x.png") is still a value.
std::optional<QString> option_taken_as_value(const QCommandLineParser& parser,
                                             const Options& options) {
    const QStringList names = options.names();
    for (const QCommandLineOption* option : options.with_values()) {
        for (const QString& value : parser.values(*option)) {
            QString name = value.section(u'=', 0, 0);
            if (!name.startsWith(u'-'))
                continue;
            name.remove(0, name.startsWith(QStringLiteral("--")) ? 2 : 1);
            if (names.contains(name))
                return needs_value(QStringLiteral("--") + option->names().constFirst());
        }
    }
    return std::nullopt;
}

// One line about what the parser could not read.
QString parse_mistake(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // As it was typed: with one dash or two, and without any value after "=".
        QString typed = QStringLiteral("--") + unknown.constFirst();
        for (const QString& argument : arguments.mid(1)) {
            const QString name = argument.section(u'=', 0, 0);
            if (name == u'-' + unknown.constFirst() ||
                name == QStringLiteral("--") + unknown.constFirst()) {
                typed = name;
                break;
            }
        }
        return QStringLiteral("unknown option %1; %2").arg(typed, help_hint);
    }
    // The parser takes the next argument as the value, so only the last one can lack it.
    const QString last = arguments.constLast();
    if (arguments.size() > 1 && last.startsWith(u'-') && !last.contains(u'='))
        return needs_value(last);
    QString error = parser.errorText();
    if (error.endsWith(u'.'))
        error.chop(1);
    return QStringLiteral("%1; %2").arg(error, help_hint);
}

// The one value of an option, or a mistake when it is given more than once.
std::optional<QString> single_value(const QCommandLineParser& parser, const char* name,
                                    QString& problem) {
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
    return values.value(0);
}

// The word's position among the words, or a mistake that lists them.
std::optional<qsizetype> word_value(const QString& value, const char* name,
                                    const QStringList& words, QString& problem) {
    const qsizetype index = words.indexOf(value);
    if (index >= 0)
        return index;
    problem = QStringLiteral("%1 %2: must be %3")
                  .arg(option_text(name), quoted(value), listed(words, QStringLiteral(" or ")));
    return std::nullopt;
}

// Two whole numbers joined by the separator ("3840x2160", "-20,35"), each within the range; a
// mistake that says what is wanted otherwise.
std::optional<std::pair<std::int32_t, std::int32_t>>
number_pair(const QString& value, const char* name, QChar separator, const char* form,
            const ValueRange& range, QString& problem) {
    const QStringList parts = value.split(separator);
    bool both_numbers = parts.size() == 2;
    std::int32_t numbers[2] = {};
    for (qsizetype index = 0; both_numbers && index < 2; ++index) {
        bool is_number = false;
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
    if (fit && request.start_given) {
        problem = QStringLiteral("--fit and --start %1: the dragon is either fitted or starts "
                                 "where you say; give one of them")
                      .arg(quoted(parser.value(QStringLiteral("start"))));
        return false;
    }
    request.fit = fit || (request.width != 0 && !request.start_given) ? 1 : 0;
    return true;
}

// The request of the command line, or the one line about its first mistake. The file name is
// checked by its extension only; the file itself is not touched.
std::optional<PictureRequest> read_picture_request(const QCommandLineParser& parser,
                                                   QString& file_name, QString& problem) {
    PictureRequest request = picture_choices.defaults;
    const std::optional<QString> render = single_value(parser, "render", problem);
    if (!render)
        return std::nullopt;
    const PictureFormat* format = picture_format_named_by(*render);
    if (format == nullptr) {
        problem = QStringLiteral("--render %1: the file name must end in .bmp, .png or .svg")
                      .arg(quoted(*render));
        return std::nullopt;
    }
    file_name = *render;
    request.edges_only = format->kind == PictureKind::svg ? 1 : 0;
    for (const NumberOption& number : number_options()) {
        const std::optional<QString> value = single_value(parser, number.name, problem);
        if (!value)
            return std::nullopt;
        if (!parser.isSet(QLatin1StringView(number.name)))
            continue;
        bool is_number = false;
        const int given = value->toInt(&is_number, 10);
        if (!is_number || given < number.range.lowest || given > number.range.highest) {
            problem = QStringLiteral("%1 %2: must be a whole number from %3 to %4")
                          .arg(option_text(number.name), quoted(*value))
                          .arg(number.range.lowest)
                          .arg(number.range.highest);
            return std::nullopt;
        }
        request.*number.field = given;
    }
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

QString pixels_text(std::int32_t count) {
    return count == 1 ? QStringLiteral("1 pixel") : QStringLiteral("%1 pixels").arg(count);
}

int cannot_start_thread(const QString& reason) {
    say(stderr, QStringLiteral("dragon: could not start a thread to draw the picture on: %1\n")
                    .arg(reason));
    return status_not_written;
}

// Makes the picture: the program's picture routine draws it and has the files room write it.
int make_picture(char* program_name, PictureRequest request, const QString& file_name,
                 bool verbose) {
    // An application without any of Qt's window platforms, offscreen included: whatever DISPLAY
    // or QT_QPA_PLATFORM say, nothing looks for a display. The surface and the image files need
    // none, and a platform would warn on start-up where XDG_RUNTIME_DIR is not set.
    int qt_argument_count = 1;
    char* qt_arguments[] = {program_name, nullptr};
    const QCoreApplication application(qt_argument_count, qt_arguments);
    forbid_drawing_on_this_thread();

    request.file_name = text_view(reinterpret_cast<const char16_t*>(file_name.utf16()),
                                  static_cast<std::size_t>(file_name.size()));
    const auto started = std::chrono::steady_clock::now();
    PictureResult result{};
    bool memory_ran_out = false;
    // The picture is drawn on a thread of its own because this thread holds the application and
    // so is the window thread, which never draws: the surface is taken and kept by the thread
    // that draws, as the program thread takes it in the window. This thread only waits, and
    // nothing calls it meanwhile.
    try {
        std::thread drawing([&] {
            try {
                result = render_picture(request);
            } catch (const std::bad_alloc&) {
                memory_ran_out = true;
            }
        });
        drawing.join();
    } catch (const std::system_error& error) {
        return cannot_start_thread(QString::fromLocal8Bit(error.code().message().c_str()));
    } catch (const std::bad_alloc&) {
        return cannot_start_thread(QStringLiteral("not enough memory"));
    }
    if (memory_ran_out) {
        say(stderr, QStringLiteral("dragon: not enough memory to make the picture\n"));
        return status_not_written;
    }
    if (!result.surface_opened) {
        say(stderr, QStringLiteral("dragon: not enough memory for a %1 x %2 surface\n")
                        .arg(result.width)
                        .arg(result.height));
    }
    if (verbose) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        const QString edges = pixels_text(result.edge_length);
        say(stderr, QStringLiteral("dragon: %1 edges of %2, %3 ms\n")
                        .arg(result.edge_count)
                        .arg(edges)
                        .arg(took.count()));
        if (!result.fitted_whole)
            say(stderr, QStringLiteral("dragon: the whole dragon does not fit on %1 x %2 with "
                                       "edges of %3; it is centred and cut at the borders\n")
                            .arg(result.width)
                            .arg(result.height)
                            .arg(edges));
    }
    return result.written ? status_done : status_not_written;
}

} // namespace

std::optional<int> run_without_window(int argc, char** argv) {
    // Every byte of the arguments is kept, UTF-8 or not, so that a file name reaches the file of
    // exactly that name.
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << text_of_native_name(argv[index]);
    const Options options;
    QCommandLineParser parser;
    // Qt's options have one dash and long names (-platform); ours may have one dash too.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    options.add_to(parser);

    // 1. Mistakes that the parser finds, and arguments that are not options.
    if (!parser.parse(arguments))
        return mistake(parse_mistake(parser, arguments));
    if (const std::optional<QString> missing = option_taken_as_value(parser, options))
        return mistake(*missing);
    if (!parser.positionalArguments().isEmpty())
        return mistake(QStringLiteral("unexpected argument %1; %2")
                           .arg(quoted(parser.positionalArguments().constFirst()), help_hint));

    // 2. The help and the version, before anything else.
    if (parser.isSet(options.help))
        return answer(help_text());
    if (parser.isSet(options.version))
        return answer(shown_text(::about_text.substr(0, ::about_text.find(u'\r'))) + u'\n');

    // 3. Without --render the window opens, and the picture's options have nothing to act on.
    if (!parser.isSet(options.render)) {
        for (const char* name : picture_option_names)
            if (parser.isSet(QLatin1StringView(name)))
                return mistake(QStringLiteral("%1 applies only with --render FILE; %2")
                                   .arg(option_text(name), help_hint));
        return std::nullopt;
    }

    // 4. The picture.
    QString file_name;
    QString problem;
    const std::optional<PictureRequest> request = read_picture_request(parser, file_name, problem);
    if (!request)
        return mistake(problem);
    return make_picture(argv[0], *request, file_name, parser.isSet(options.verbose));
}

bool names_qt_platform(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        const QString name = QString::fromLocal8Bit(argv[index]).section(u'=', 0, 0);
        if (name == QStringLiteral("-platform") || name == QStringLiteral("--platform"))
            return true;
    }
    return false;
}

} // namespace platform

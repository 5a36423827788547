// The command line, read with QCommandLineParser: our own options and Qt's. A picture made
// without a window runs here, on a thread of its own that draws while this one waits; so do the
// help and the version, and one line about any mistake.
#include "platform/process/command_line.h"

#include "platform/files/picture_file.h"
#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_view.h"
#include "platform/window_services.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QImage>
#include <QStringList>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace platform {

namespace {

constexpr int status_done = 0;
constexpr int status_not_written = 1;
constexpr int status_wrong_command_line = 2;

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

// The picture's numbers, with their ranges and what the request takes when they are left out.
struct NumberOption {
    const char* name;
    std::int32_t lowest, highest;
    std::int32_t PictureRequest::*field;
    std::int32_t default_value; // the fold count's 0 is the preset's own
};
constexpr NumberOption number_options[] = {
    {"preset", 1, 5, &PictureRequest::video_choice, 3},
    {"folds", 1, 23, &PictureRequest::fold_count, 0},
    {"edge", 1, 25, &PictureRequest::edge_length, 1},
};

// The picture's words: the turn mode, and the colour as the parameters dialog lists them.
constexpr std::array<const char*, 2> turn_words = {"one-way", "alternating"};
constexpr std::array<const char*, 5> colour_words = {"white", "green", "pink", "blue", "gradient"};
constexpr std::size_t gradient_word = 4;
constexpr std::int32_t default_colour_choice = 2; // green, as start-up sets it

// The options of a picture besides --render, which they need.
constexpr const char* picture_option_names[] = {"preset", "folds",  "edge",
                                                "turns",  "colour", "verbose"};

constexpr const char help_text[] =
    "Usage:\n"
    "  dragon                           the program's window\n"
    "  dragon --render FILE [options]   a dragon into a file, without a window or a display\n"
    "  dragon --help | --version\n"
    "\n"
    "Picture options; all but --render may be left out:\n"
    "  --render FILE    the picture's file: .bmp (24 bits, uncompressed) or .png; an existing\n"
    "                   file is replaced only once the new one is written whole\n"
    "  --preset 1-5     the surface, as the video memory question offers it; default 3\n"
    "                   1: 512 Kb, 640 x 480      2: 1 Mb, 1152 x 864\n"
    "                   3: 2 Mb, 1600 x 1200      4: 4 Mb, 2260 x 1750\n"
    "                   5: 8 Mb, 3200 x 2400\n"
    "  --folds 1-23     the number of folds, for 2^N edges; default: what the window offers\n"
    "                   for the preset, 17, 19, 20, 21 and 22 for presets 1 to 5\n"
    "  --edge 1-25      the length of an edge in pixels; default 1\n"
    "  --turns one-way|alternating\n"
    "                   all folds turn the same way, or they alternate; default one-way\n"
    "  --colour white|green|pink|blue|gradient\n"
    "                   one colour on grey, or the 768-colour gradient on white; default green\n"
    "  --verbose        tell how many edges were drawn and how long it took\n"
    "  -h, --help       this text\n"
    "  -v, --version    the program's version\n"
    "\n"
    "Qt's own options (-platform, -style and the others) apply to the window; a picture made\n"
    "without one has no use for them.\n"
    "Exit status: 0 the picture is written, 1 the file could not be written, 2 a wrong command\n"
    "line.\n";

void say(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
}

int mistake(const QString& line) {
    say(stderr, QStringLiteral("dragon: %1\n").arg(line));
    return status_wrong_command_line;
}

QString option_text(const char* name) {
    return QStringLiteral("--") + QLatin1StringView(name);
}

// The options as the parser knows them: ours, shown in our help, and Qt's.
struct Options {
    QCommandLineOption render{QStringLiteral("render"), {}, QStringLiteral("FILE")};
    QCommandLineOption preset{QStringLiteral("preset"), {}, QStringLiteral("1-5")};
    QCommandLineOption folds{QStringLiteral("folds"), {}, QStringLiteral("1-23")};
    QCommandLineOption edge{QStringLiteral("edge"), {}, QStringLiteral("1-25")};
    QCommandLineOption turns{QStringLiteral("turns"), {}, QStringLiteral("WORD")};
    QCommandLineOption colour{QStringLiteral("colour"), {}, QStringLiteral("WORD")};
    QCommandLineOption verbose{QStringLiteral("verbose")};
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")}};

    void add_to(QCommandLineParser& parser) const {
        parser.addOptions({render, preset, folds, edge, turns, colour, verbose, help, version});
        for (const QtOption& qt : qt_options) {
            QCommandLineOption option(QLatin1StringView(qt.name));
            if (qt.takes_value)
                option.setValueName(QStringLiteral("VALUE"));
            parser.addOption(option);
        }
    }
};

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
        return QStringLiteral("%1 needs a value; %2").arg(last, help_hint);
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
        problem = QStringLiteral("%1 given %2 times (%3): give it once")
                      .arg(option_text(name))
                      .arg(values.size())
                      .arg(values.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    return values.value(0);
}

// The word's position among the words, or a mistake that lists them.
std::optional<std::size_t> word_value(const QString& value, const char* name, const auto& words,
                                      QString& problem) {
    for (std::size_t index = 0; index < words.size(); ++index)
        if (value == QLatin1StringView(words[index]))
            return index;
    QString allowed;
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (index > 0)
            allowed += index + 1 == words.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
        allowed += QLatin1StringView(words[index]);
    }
    problem = QStringLiteral("%1 %2: must be %3").arg(option_text(name), value, allowed);
    return std::nullopt;
}

// The request of the command line, or the one line about its first mistake. The file name is
// checked by its extension only; the file itself is not touched.
std::optional<PictureRequest> read_picture_request(const QCommandLineParser& parser,
                                                   QString& file_name, QString& problem) {
    PictureRequest request{};
    request.colour_choice = default_colour_choice;
    const std::optional<QString> render = single_value(parser, "render", problem);
    if (!render)
        return std::nullopt;
    if (picture_format_named_by(*render) == nullptr) {
        problem =
            QStringLiteral("--render %1: the file name must end in .bmp or .png").arg(*render);
        return std::nullopt;
    }
    file_name = *render;
    for (const NumberOption& number : number_options) {
        const std::optional<QString> value = single_value(parser, number.name, problem);
        if (!value)
            return std::nullopt;
        request.*number.field = number.default_value;
        if (!parser.isSet(QLatin1StringView(number.name)))
            continue;
        bool is_number = false;
        const int given = value->toInt(&is_number, 10);
        if (!is_number || given < number.lowest || given > number.highest) {
            problem = QStringLiteral("%1 %2: must be a whole number from %3 to %4")
                          .arg(option_text(number.name), *value)
                          .arg(number.lowest)
                          .arg(number.highest);
            return std::nullopt;
        }
        request.*number.field = given;
    }
    if (parser.isSet(QStringLiteral("turns"))) {
        const std::optional<QString> value = single_value(parser, "turns", problem);
        if (!value)
            return std::nullopt;
        const std::optional<std::size_t> turns = word_value(*value, "turns", turn_words, problem);
        if (!turns)
            return std::nullopt;
        request.alternating_turns = static_cast<std::int32_t>(*turns);
    }
    if (parser.isSet(QStringLiteral("colour"))) {
        const std::optional<QString> value = single_value(parser, "colour", problem);
        if (!value)
            return std::nullopt;
        const std::optional<std::size_t> colour =
            word_value(*value, "colour", colour_words, problem);
        if (!colour)
            return std::nullopt;
        if (*colour == gradient_word)
            request.multicolour = 1;
        else
            request.colour_choice = static_cast<std::int32_t>(*colour) + 1;
    }
    return request;
}

// Makes the picture on a thread of its own, which draws, while this thread, the window thread
// of a process that has no window, waits for it. Nothing calls the window thread meanwhile.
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
    std::thread drawing([&] { result = render_picture(request); });
    drawing.join();
    if (verbose) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        say(stderr,
            QStringLiteral("dragon: %1 edges, %2 ms\n").arg(result.edge_count).arg(took.count()));
    }
    return result.written ? status_done : status_not_written;
}

} // namespace

std::optional<int> run_without_window(int argc, char** argv) {
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    const Options options;
    QCommandLineParser parser;
    // Qt's options have one dash and long names (-platform); ours may have one dash too.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    options.add_to(parser);

    // 1. Mistakes that the parser finds, and arguments that are not options.
    if (!parser.parse(arguments))
        return mistake(parse_mistake(parser, arguments));
    if (!parser.positionalArguments().isEmpty())
        return mistake(QStringLiteral("unexpected argument %1; %2")
                           .arg(parser.positionalArguments().constFirst(), help_hint));

    // 2. The help and the version, before anything else.
    if (parser.isSet(options.help)) {
        std::fputs(help_text, stdout);
        return status_done;
    }
    if (parser.isSet(options.version)) {
        const text_view version = ::about_text.substr(0, ::about_text.find(u'\r'));
        say(stdout,
            QString::fromUtf16(version.data(), static_cast<qsizetype>(version.size())) + u'\n');
        return status_done;
    }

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

bool write_surface_file(text_view file_name) {
    const QString path =
        QString::fromUtf16(file_name.data(), static_cast<qsizetype>(file_name.size()));
    platform::PictureFileResult result;
    {
        const platform::SurfaceReadLock lock;
        result = platform::write_picture_file(platform::surface_image(lock), path,
                                              platform::picture_format_for(path));
    }
    // The command line speaks as the system does: its own words for its own errors.
    const QString reason = result.error_number != 0
                               ? QString::fromLocal8Bit(std::strerror(result.error_number))
                               : result.reason;
    if (!result.written)
        platform::say(stderr, QStringLiteral("dragon: cannot write %1: %2\n").arg(path, reason));
    return result.written;
}

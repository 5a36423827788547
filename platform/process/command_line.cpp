// The command line, read with QCommandLineParser: our own options, those of a picture read into
// its request (picture_options), and Qt's. --render FILE hands the request to the program's
// picture routine, which draws on a thread of its own and has the files room write the file; the
// help, the version and one line about any mistake are answered here.
#include "platform/process/command_line.h"

#include "platform/files/native_names.h"
#include "platform/process/help_text.h"
#include "platform/process/picture_options.h"
#include "platform/qt_text.h"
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

int mistake(const QString& line) {
    say(stderr, QStringLiteral("dragon: %1\n").arg(line));
    return status_wrong_command_line;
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

    // Ours, in the help's order; each is named once here.
    std::array<const QCommandLineOption*, 12> ours() const {
        return {&render, &preset, &folds, &edge,    &turns, &colour,
                &size,   &start,  &fit,   &verbose, &help,  &version};
    }

    void add_to(QCommandLineParser& parser) const {
        for (const QCommandLineOption* option : ours())
            parser.addOption(*option);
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
        for (const QCommandLineOption* option : ours())
            all += option->names();
        for (const QtOption& qt : qt_options)
            all += QLatin1StringView(qt.name);
        return all;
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
    for (const QCommandLineOption* option : options.ours()) {
        // Only an option that takes a value can have taken another option for it.
        if (option->valueName().isEmpty())
            continue;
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

// The command line, read with QCommandLineParser: our own options, made from their rows
// (command_options), and Qt's. The help, the version and one line about any mistake are answered
// here; --render FILE reads the picture's options into its command and has the picture made
// (windowless_picture).
#include "platform/process/command_line.h"

#include "platform/files/native_names.h"
#include "platform/process/command_options.h"
#include "platform/process/command_output.h"
#include "platform/process/exit_status.h"
#include "platform/process/shell_quoting.h"
#include "platform/process/windowless_picture.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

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

using Options = std::vector<CommandOption>;

// The names of an option, as the parser knows them.
QStringList names_of(const CommandOption& option) {
    QStringList names;
    if (option.short_name != nullptr)
        names << QLatin1StringView(option.short_name);
    return names << QLatin1StringView(option.name);
}

// The options as the parser knows them: ours, from their rows, and Qt's.
void add_options(QCommandLineParser& parser, const Options& options) {
    for (const CommandOption& ours : options) {
        QCommandLineOption option(names_of(ours));
        if (ours.value.taken())
            option.setValueName(ours.value.shown);
        parser.addOption(option);
    }
    for (const QtOption& qt : qt_options) {
        QCommandLineOption option(QLatin1StringView(qt.name));
        if (qt.takes_value)
            option.setValueName(QStringLiteral("VALUE"));
        parser.addOption(option);
    }
}

// Every option's names, ours and Qt's, without their dashes.
QStringList all_names(const Options& options) {
    QStringList all;
    for (const CommandOption& option : options)
        all += names_of(option);
    for (const QtOption& qt : qt_options)
        all += QLatin1StringView(qt.name);
    return all;
}

// The line for an option whose value is missing, as it was typed: ours say what the value is.
QString needs_value(const QString& typed, const Options& options) {
    QString what = QStringLiteral("a value");
    const QString name = typed.mid(typed.startsWith(QStringLiteral("--")) ? 2 : 1);
    for (const CommandOption& option : options) {
        if (names_of(option).contains(name))
            what = option.value.called;
    }
    return QStringLiteral("%1 needs %2; %3").arg(shell_quoted_where_needed(typed), what, help_hint);
}

// Where the parser took an option for the value of the one before it (--render --folds 3), the
// line that names the option that lacks its value; nothing otherwise. A value that only starts
// with a dash ("-x.png") is still a value.
std::optional<QString> option_taken_as_value(const QCommandLineParser& parser,
                                             const Options& options) {
    const QStringList names = all_names(options);
    for (const CommandOption& option : options) {
        // Only an option that takes a value can have taken another option for it.
        if (!option.value.taken())
            continue;
        for (const QString& value : parser.values(QLatin1StringView(option.name))) {
            QString name = value.section(u'=', 0, 0);
            if (!name.startsWith(u'-'))
                continue;
            name.remove(0, name.startsWith(QStringLiteral("--")) ? 2 : 1);
            if (names.contains(name))
                return needs_value(option_text(option.name), options);
        }
    }
    return std::nullopt;
}

// One line about what the parser could not read.
QString parse_mistake(const QCommandLineParser& parser, const QStringList& arguments,
                      const Options& options) {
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
        return QStringLiteral("unknown option %1; %2")
            .arg(shell_quoted_where_needed(typed), help_hint);
    }
    // The parser takes the next argument as the value, so only the last one can lack it.
    const QString last = arguments.constLast();
    if (arguments.size() > 1 && last.startsWith(u'-') && !last.contains(u'='))
        return needs_value(last, options);
    QString error = parser.errorText();
    if (error.endsWith(u'.'))
        error.chop(1);
    return QStringLiteral("%1; %2").arg(error, help_hint);
}

// The line about an option that is given more than once; nothing otherwise.
std::optional<QString> given_more_than_once(const QCommandLineParser& parser, const char* name) {
    const QStringList values = parser.values(QLatin1StringView(name));
    if (values.size() <= 1)
        return std::nullopt;
    QStringList shown;
    for (const QString& value : values)
        shown << shell_quoted(value);
    return QStringLiteral("%1 given %2 times (%3): give it once")
        .arg(option_text(name))
        .arg(values.size())
        .arg(shown.join(QStringLiteral(", ")));
}

// The option as it was given: its name, and its value quoted.
QString given_text(const QCommandLineParser& parser, const CommandOption& option) {
    const QString name = option_text(option.name);
    return option.value.taken()
               ? name + u' ' + shell_quoted(parser.value(QLatin1StringView(option.name)))
               : name;
}

// The picture's options into its command, each read as its row says, in the rows' order; then
// the options that exclude one another, and those that do not apply to the picture. The line about
// the first mistake, or nothing.
std::optional<QString> read_picture_command(const QCommandLineParser& parser,
                                            const Options& options, PictureCommand& command) {
    for (const CommandOption& option : options) {
        if (option.role == OptionRole::answer)
            continue;
        if (const std::optional<QString> twice = given_more_than_once(parser, option.name))
            return twice;
        if (!parser.isSet(QLatin1StringView(option.name)))
            continue;
        const QString value = parser.value(QLatin1StringView(option.name));
        if (std::optional<QString> wrong =
                option.value.read(option_text(option.name), value, command))
            return wrong;
    }
    for (const CommandOption& option : options) {
        if (option.excludes != nullptr && parser.isSet(QLatin1StringView(option.name)) &&
            parser.isSet(QLatin1StringView(option.excludes)))
            return QStringLiteral("%1 and %2 %3: %4")
                .arg(option_text(option.name), option_text(option.excludes),
                     shell_quoted(parser.value(QLatin1StringView(option.excludes))),
                     QLatin1StringView(option.why_excluded));
    }
    for (const CommandOption& option : options) {
        if (option.not_applicable == nullptr || !parser.isSet(QLatin1StringView(option.name)))
            continue;
        if (const QString why = option.not_applicable(command); !why.isEmpty())
            return QStringLiteral("%1: %2").arg(given_text(parser, option), why);
    }
    return std::nullopt;
}

const CommandOption& picture_file_option(const Options& options) {
    const auto file = std::find_if(options.begin(), options.end(), [](const CommandOption& option) {
        return option.role == OptionRole::picture;
    });
    assert(file != options.end() && "one option names the picture's file");
    return *file;
}

} // namespace

std::optional<int> run_without_window(int argc, char** argv) {
    // Every byte of the arguments is kept, UTF-8 or not, so that a file name reaches the file of
    // exactly that name.
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << text_of_native_name(argv[index]);
    const Options options = command_options();
    QCommandLineParser parser;
    // Qt's options have one dash and long names (-platform); ours may have one dash too.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    add_options(parser, options);

    // 1. Mistakes that the parser finds, and arguments that are not options.
    if (!parser.parse(arguments))
        return mistake(parse_mistake(parser, arguments, options));
    if (const std::optional<QString> missing = option_taken_as_value(parser, options))
        return mistake(*missing);
    if (!parser.positionalArguments().isEmpty())
        return mistake(
            QStringLiteral("unexpected argument %1; %2")
                .arg(shell_quoted(parser.positionalArguments().constFirst()), help_hint));

    // 2. The help and the version, before anything else.
    for (const CommandOption& option : options) {
        if (option.role == OptionRole::answer && parser.isSet(QLatin1StringView(option.name)))
            return answer(option.answer());
    }

    // 3. Without the picture's file the window opens, and the picture's choices have nothing to
    // act on.
    const CommandOption& file = picture_file_option(options);
    if (!parser.isSet(QLatin1StringView(file.name))) {
        for (const CommandOption& option : options) {
            if (option.role == OptionRole::choice && parser.isSet(QLatin1StringView(option.name)))
                return mistake(QStringLiteral("%1 applies only with %2 %3; %4")
                                   .arg(option_text(option.name), option_text(file.name),
                                        file.value.shown, help_hint));
        }
        return std::nullopt;
    }

    // 4. The picture.
    PictureCommand command;
    if (const std::optional<QString> wrong = read_picture_command(parser, options, command))
        return mistake(*wrong);
    return make_picture(argv[0], command);
}

} // namespace platform

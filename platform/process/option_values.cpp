// The kinds of the options' values: what each accepts, and the line that says what it wants.
#include "platform/process/option_values.h"

#include "platform/files/native_names.h"
#include "platform/process/shell_quoting.h"
#include "platform/qt_text.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// A whole number of the range, or nothing.
std::optional<std::int32_t> number_within(const QString& text, const ValueRange& range) {
    // Base 10 is fixed, so "0x10" is refused and "010" is ten. A minus sign is read, which pairs
    // such as "-20,35" need.
    bool is_number = false;
    const int number = text.toInt(&is_number, 10);
    // Both ends belong to the range. Text that is empty, not a number or too large for an int
    // leaves is_number false and is refused here too.
    if (!is_number || number < range.lowest || number > range.highest)
        return std::nullopt;
    return number;
}

// A number of the range written in digits with at most one decimal point, or nothing.
std::optional<double> decimal_within(const QString& text, const ValueRange& range) {
    const bool digits_and_point =
        text.count(u'.') <= 1 && text.size() > text.count(u'.') &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == u'.'; });
    bool is_number = false;
    const double number = digits_and_point ? text.toDouble(&is_number) : 0;
    // The number is compared unrounded: in a range of 1-10000, "10000.5" is refused.
    if (!is_number || number < range.lowest || number > range.highest)
        return std::nullopt;
    return number;
}

} // namespace

OptionValue no_value(std::function<void(PictureCommand&)> choose) {
    // The empty first field makes taken() false. The reader ignores both texts and cannot fail.
    return {{},
            [choose = std::move(choose)](const QString&, const QString&, PictureCommand& command) {
                choose(command);
                return std::optional<QString>();
            }};
}

OptionValue whole_number(ValueRange range,
                         std::function<void(PictureCommand&, std::int32_t)> choose) {
    // The range is captured by value because the reader outlives this call; the help, the check
    // and the mistake's line thus use the same numbers.
    return {QStringLiteral("%1-%2").arg(range.lowest).arg(range.highest),
            [range, choose = std::move(choose)](const QString& option, const QString& value,
                                                PictureCommand& command) -> std::optional<QString> {
                const std::optional<std::int32_t> number = number_within(value, range);
                if (!number)
                    return QStringLiteral("%1 %2: must be a whole number from %3 to %4")
                        .arg(option, shell_quoted(value))
                        .arg(range.lowest)
                        .arg(range.highest);
                // Reached only with a checked number, so a refused value leaves the command as it
                // was.
                choose(command, *number);
                return std::nullopt;
            }};
}

OptionValue decimal_number(ValueRange range, std::function<void(PictureCommand&, double)> choose) {
    // The bounds are shown as in whole_number, but the reader also takes a fraction between them,
    // such as "25.4".
    return {QStringLiteral("%1-%2").arg(range.lowest).arg(range.highest),
            [range, choose = std::move(choose)](const QString& option, const QString& value,
                                                PictureCommand& command) -> std::optional<QString> {
                const std::optional<double> number = decimal_within(value, range);
                if (!number)
                    return QStringLiteral("%1 %2: must be a number from %3 to %4, whole or "
                                          "with a decimal point")
                        .arg(option, shell_quoted(value))
                        .arg(range.lowest)
                        .arg(range.highest);
                choose(command, *number);
                return std::nullopt;
            }};
}

OptionValue one_word(const QStringList& words,
                     std::function<void(PictureCommand&, qsizetype)> choose) {
    // The reader keeps its own copy of the words, so the list passed in need not outlive the call.
    return {words.join(u'|'),
            [words, choose = std::move(choose)](const QString& option, const QString& value,
                                                PictureCommand& command) -> std::optional<QString> {
                // The match is exact, including upper and lower case. The position goes on to
                // choose, so the order of the words matters: with "one-way" and "alternating", the
                // second gives 1.
                const qsizetype index = words.indexOf(value);
                if (index < 0)
                    return QStringLiteral("%1 %2: must be %3")
                        .arg(option, shell_quoted(value), listed(words, QStringLiteral(" or ")));
                choose(command, index);
                return std::nullopt;
            }};
}

OptionValue number_pair(QChar separator, const QString& short_name, const QString& form,
                        ValueRange range,
                        std::function<void(PictureCommand&, std::int32_t, std::int32_t)> choose) {
    // The short name is only for the help and the form only for the mistake's line; neither
    // affects how the value is read.
    return {short_name,
            [separator, form, range,
             choose = std::move(choose)](const QString& option, const QString& value,
                                         PictureCommand& command) -> std::optional<QString> {
                // Empty parts are kept: "3840x" splits into "3840" and "", and number_within
                // refuses the second. "1x2x3" gives three parts and fails the count below.
                const QStringList parts = value.split(separator);
                // The count is tested before either part is read, since a value without the
                // separator has no parts[1].
                const std::optional<std::int32_t> first =
                    parts.size() == 2 ? number_within(parts[0], range) : std::nullopt;
                const std::optional<std::int32_t> second =
                    parts.size() == 2 ? number_within(parts[1], range) : std::nullopt;
                // Both numbers share one range, and either one failing refuses the pair, so choose
                // never gets half of it.
                if (!first || !second)
                    return QStringLiteral("%1 %2: must be %3, each a whole number from %4 to %5")
                        .arg(option, shell_quoted(value), form)
                        .arg(range.lowest)
                        .arg(range.highest);
                choose(command, *first, *second);
                return std::nullopt;
            }};
}

OptionValue picture_file() {
    return {QStringLiteral("FILE"),
            [](const QString& option, const QString& value,
               PictureCommand& command) -> std::optional<QString> {
                // The format is found from the name alone; this reader does not open the file.
                const PictureFormat* format = picture_format_named_by(value);
                if (format == nullptr)
                    return QStringLiteral("%1 %2: the file name must end in %3")
                        .arg(option, shell_quoted(value),
                             listed(picture_suffixes(), QStringLiteral(" or ")));
                // The command is changed only once the format is known. The path is turned from
                // Qt's text back into the bytes of a native name.
                command.path = native_name_of_text(value);
                command.format = format;
                // Set for both outcomes, so that reading another file name into the same command
                // replaces the earlier choice: 1 for SVG, 0 for any other kind.
                command.request.edges_only = format->kind == PictureKind::svg ? 1 : 0;
                return std::nullopt;
            },
            QStringLiteral("a file name")};
}

} // namespace platform

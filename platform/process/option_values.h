// The values of the command line's options, by kind: a whole number in a range, one of a list of
// words, two numbers joined by a sign, the picture's file, or no value at all. Each kind names
// its value for the help and reads a given value into the picture command once it has checked
// it, or says in one line what is wrong with it. Inside the process room.
#pragma once

#include "platform/files/picture_file.h"
#include "platform/files/surface_file.h"
#include "platform/surface/surface_view.h"
#include "platform/window_services.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// What a picture made without a window asks for: the program's request, and what the platform
// keeps for itself.
struct PictureCommand {
    PictureRequest request = picture_choices.defaults;
    QByteArray path;                       // the file, byte for byte as the command line names it
    const PictureFormat* format = nullptr; // the format that the file's name names
    PictureFileStyle style{surface_pixels_per_metre};
    bool verbose = false; // tell what was drawn, and how long it took
};

// Reads the value, as it was given, into the command; returns the line about a mistake in it, or
// nothing. The option is named as it is typed ("--folds"), for that line.
using ValueReader = std::function<std::optional<QString>(
    const QString& option, const QString& value, PictureCommand& command)>;

struct OptionValue {
    QString shown;                              // as the help shows it: "FILE", "1-23", "WxH"
    ValueReader read;                           // null for an option that only answers
    QString called = QStringLiteral("a value"); // as the line about a missing value calls it
    bool taken() const { return !shown.isEmpty(); }
};

// No value: the option itself is the choice.
OptionValue no_value(std::function<void(PictureCommand&)> choose);

// A whole number from the range, which the help shows ("1-23").
OptionValue whole_number(ValueRange range,
                         std::function<void(PictureCommand&, std::int32_t)> choose);

// A number from the range, whole or with a decimal point ("300", "25.4"), which the help shows
// ("1-10000").
OptionValue decimal_number(ValueRange range, std::function<void(PictureCommand&, double)> choose);

// One of the words, which the help shows ("one-way|alternating"); chosen by its position.
OptionValue one_word(const QStringList& words,
                     std::function<void(PictureCommand&, qsizetype)> choose);

// Two whole numbers from the range joined by the separator ("3840x2160", "-20,35"). The help
// shows the value by its short name ("WxH"), and a mistake names its form ("WIDTHxHEIGHT").
OptionValue number_pair(QChar separator, const QString& short_name, const QString& form,
                        ValueRange range,
                        std::function<void(PictureCommand&, std::int32_t, std::int32_t)> choose);

// The picture's file: a name that ends in the suffix of a picture format, which is its format.
OptionValue picture_file();

} // namespace platform

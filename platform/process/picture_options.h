// The options of a picture made without a window, read from the command line into the request
// for the program's picture routine and checked against the choices that the program's tables
// give (picture_choices). Inside the process room.
#pragma once

#include "platform/window_services.h"

#include <QString>

#include <optional>

class QCommandLineParser;

namespace platform {

// The options of a picture besides --render, which they need.
inline constexpr const char* picture_option_names[] = {
    "preset", "folds", "edge", "turns", "colour", "size", "start", "fit", "verbose"};

// A value as a line shows it: quoted, so that an empty one or one with blanks shows.
QString quoted(const QString& value);

// The option's name as it is typed: "--folds".
QString option_text(const char* name);

// The request of the command line, or the one line about its first mistake. The file name is
// checked by its extension only; the file itself is not touched.
std::optional<PictureRequest> read_picture_request(const QCommandLineParser& parser,
                                                   QString& file_name, QString& problem);

} // namespace platform

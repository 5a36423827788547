// The command line's help, and what it shares with the reading of the options: the exit
// statuses, the words of the turn modes and the colours, and the range of the presets, all but
// the statuses and the turn words from the program's picture_choices. Inside the process room.
#pragma once

#include "platform/window_services.h"

#include <QString>
#include <QStringList>

namespace platform {

constexpr int status_done = 0;
constexpr int status_not_written = 1;
constexpr int status_wrong_command_line = 2;

// The words of --turns, by alternating_turns.
QStringList turn_words();

// The words of --colour, by colour scheme: the single colours by colour_choice, then the
// gradient.
QStringList colour_words();

// The numbers of the presets, video_choice from 1.
ValueRange preset_range();

// The text of dragon --help. The manual page's synopsis, options and exit statuses are made from
// it when the program is built (cmake/manual_page.cmake), so its layout is the page's grammar.
QString help_text();

} // namespace platform

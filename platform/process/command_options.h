// The command line's own options, one row each: the name, the value and where it goes, the help,
// and what it excludes. The parser, the checks, the help and the manual page are all made from
// these rows, so an option is added by adding its row (command_options.cpp), and the code that
// uses its value. Inside the process room.
#pragma once

#include "platform/process/option_values.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace platform {

enum class OptionRole {
    choice,  // a choice of the picture, which needs its file
    picture, // the picture's file (--render): without it the window opens
    answer,  // answered at once, before anything else: the help, the version
};

struct CommandOption {
    const char* name;    // typed after two dashes, or one: "folds"
    OptionValue value{}; // what its value may be, and where it goes; none for an answer
    QString help;        // one paragraph, which the help wraps at its width
    QStringList table{}; // lines below the paragraph that keep their own layout
    OptionRole role = OptionRole::choice;
    const char* short_name = nullptr; // typed after one dash: "h"
    QString (*answer)() = nullptr;    // the text that an answer prints
    // An option that this one cannot be given with, which takes a value, and why not.
    const char* excludes = nullptr;
    const char* why_excluded = nullptr;
    // Why the option does not apply to the picture that the command asks for, or an empty text
    // where it does; asked once every option is read.
    QString (*not_applicable)(const PictureCommand& command) = nullptr;
};

// Every option, in the help's order, which is also the order in which they are read, so that a
// line tells the first mistake.
std::vector<CommandOption> command_options();

// The option's name as it is typed: "--folds".
QString option_text(const char* name);

} // namespace platform

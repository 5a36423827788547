// The command line's answers, dragon --help and dragon --version. The help is made of sections,
// which the manual page is made from as well (manual_page.cpp): the forms of the command, the
// options' rows (command_options.h), a note on Qt's options and the exit statuses
// (exit_status.h). Inside the process room.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// One entry of the help: a form of the command or an option, what it does in one paragraph, and
// lines below that keep their own layout.
struct HelpEntry {
    QString term;
    QString text;
    QStringList table;
};

struct HelpSections {
    QList<HelpEntry> usage;
    QString options_heading;
    QList<HelpEntry> options;
    QString note;
};

HelpSections help_sections();

// The words of the text in lines of at most the width; a word longer than that has a line of
// its own.
QStringList wrapped(const QString& text, qsizetype width);

// The text of dragon --help, in lines of at most 80 columns.
QString help_text();

// The text of dragon --version: the program's name and version, its copyright and its licence,
// as packaging/copyright gives them.
QString version_text();

} // namespace platform

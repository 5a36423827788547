// The help and the version as the command line prints them, the help laid out in 80 columns.
#include "platform/process/help_text.h"

#include "platform/process/command_options.h"
#include "platform/process/exit_status.h"
#include "platform/qt_text.h"
#include "platform/window_services.h"

#include <algorithm>

namespace platform {

namespace {

// Turns the command line's tables into the text of the help and of the version. help_sections
// gathers the content without any layout, and help_text then sets it in columns through
// entry_text, which leaves the line breaks to wrapped. Options and exit statuses are read from
// their own tables, so a new row there shows up without a change here. Nothing is kept between
// calls.
constexpr qsizetype line_width = 80;

// The options' paragraphs start in this column: beside the option when there is room.
constexpr qsizetype option_text_column = 19;

// The entry with its term two columns in, and its text and table from the column on.
QString entry_text(const HelpEntry& entry, qsizetype column) {
    const QString indent(column, u' ');
    QString text = QStringLiteral("  ") + entry.term;
    // Only the text is wrapped; table lines are added as they are, so they must fit beside the
    // column by themselves.
    const QStringList lines = wrapped(entry.text, line_width - column) + entry.table;
    if (lines.isEmpty())
        return text + u'\n';
    // Beside means at least two blanks after the term. With column 19, a term of 15 characters
    // still fits (2 + 15 + 2), and one of 16 puts its text on the next line.
    if (text.size() + 2 <= column)
        text = text.leftJustified(column);
    else
        text += u'\n' + indent;
    return text + lines.join(u'\n' + indent) + u'\n';
}

QString paragraph_text(const QString& text) {
    return wrapped(text, line_width).join(u'\n') + u'\n';
}

QString option_term(const CommandOption& option) {
    QString term = option_text(option.name);
    if (option.short_name != nullptr)
        term = u'-' + QLatin1StringView(option.short_name) + QStringLiteral(", ") + term;
    // A value made by no_value has nothing to show, so such an option stands without a
    // placeholder.
    if (option.value.taken())
        term += u' ' + option.value.shown;
    return term;
}

QString exit_status_sentence() {
    QStringList meanings;
    for (const ExitStatusMeaning& status : exit_status_meanings)
        meanings
            << QStringLiteral("%1 %2").arg(status.status).arg(QLatin1StringView(status.meaning));
    return QStringLiteral("Exit status: ") + meanings.join(QStringLiteral(", ")) + u'.';
}

} // namespace

QStringList wrapped(const QString& text, qsizetype width) {
    QStringList lines;
    QString line;
    // Runs of blanks count as one, and an empty text gives no lines.
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the blank before the word. Without the test for an empty line, an overlong
        // first word would leave an empty line above it.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    // A last word alone takes the one before it along ("default" and "3" stay together).
    if (lines.size() > 1 && !lines.constLast().contains(u' ') &&
        lines[lines.size() - 2].count(u' ') > 1) {
        // This line has at least three words, so it keeps two. At width 45, "... window or a" and
        // "display" become "... window or" and "a display".
        QString& before = lines[lines.size() - 2];
        const qsizetype blank = before.lastIndexOf(u' ');
        // The word must be copied out before truncate cuts it off.
        lines.last().prepend(before.mid(blank + 1) + u' ');
        before.truncate(blank);
    }
    return lines;
}

HelpSections help_sections() {
    HelpSections sections{
        {{QStringLiteral("dragon"), QStringLiteral("the program's window"), {}},
         {QStringLiteral("dragon --render FILE [options]"),
          QStringLiteral("a dragon into a file, without a window or a display"),
          {}},
         {QStringLiteral("dragon --help | --version"), {}, {}}},
        QStringLiteral("Picture options; all but --render may be left out:"),
        {},
        QStringLiteral("Qt's own options (-platform, -style and the others) apply to the window; "
                       "a picture made without one has no use for them."),
    };
    for (const CommandOption& option : command_options())
        sections.options.append({option_term(option), option.help, option.table});
    return sections;
}

QString help_text() {
    const HelpSections sections = help_sections();
    // What each form does stands three columns after the longest form.
    qsizetype usage_column = 0;
    // 2 is the indent of entry_text, 3 the gap. The longest form has 30 characters, which gives
    // column 35, so each form has room for its text beside it.
    for (const HelpEntry& form : sections.usage)
        usage_column = std::max(usage_column, 2 + form.term.size() + 3);
    QString text = QStringLiteral("Usage:\n");
    for (const HelpEntry& form : sections.usage)
        text += entry_text(form, usage_column);
    text += u'\n' + sections.options_heading + u'\n';
    for (const HelpEntry& option : sections.options)
        text += entry_text(option, option_text_column);
    return text + u'\n' + paragraph_text(sections.note) + paragraph_text(exit_status_sentence());
}

QString version_text() {
    // The first line of the about text ends at the carriage return, or is the whole text if there
    // is none; its last word is taken as the version.
    const QString about = shown_text(::about_text.substr(0, ::about_text.find(u'\r')));
    return QStringLiteral("dragon %1\n"
                          "Copyright (C) 2026 Dragon Curve maintainers\n")
               .arg(about.section(u' ', -1)) +
           paragraph_text(QStringLiteral("The maintainers have not yet chosen a licence for this "
                                         "program. Until they do, all rights are reserved by "
                                         "them."));
}

} // namespace platform

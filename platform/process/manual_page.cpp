// The manual page's synopsis, options and exit statuses in roff, made from the sections of the
// help when the program is built (cmake/manual_page.cmake), so that the page and dragon --help
// say the same. A tool of the build, which prints the section that it is asked for:
//   dragon_manual_page synopsis|options|exit_status
#include "platform/process/exit_status.h"
#include "platform/process/help_text.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

// Lines of roff's source stay within this many characters (bytes, for the help's ASCII), as
// mandoc's style asks.
constexpr qsizetype source_width = 80;

// The text as roff takes it: every hyphen an ASCII one, as in the help.
QString roff_text(QString text) {
    return text.replace(u'\\', QStringLiteral("\\e")).replace(u'-', QStringLiteral("\\-"));
}

// A form or an option in bold, with its placeholders (FILE) in italics.
QString roff_term(const QString& term) {
    static const QRegularExpression placeholder(QStringLiteral("([A-Z][A-Z]+)"));
    return QStringLiteral("\\fB") +
           roff_text(term).replace(placeholder, QStringLiteral("\\fI\\1\\fB")) +
           QStringLiteral("\\fR");
}

// A line of roff's text, which does not begin as a request would.
QString roff_line(const QString& line) {
    const bool like_request = line.startsWith(u'.') || line.startsWith(u'\'');
    return (like_request ? QStringLiteral("\\&") : QString()) + line + u'\n';
}

// The text filled by roff, in source lines of the width, with room for the mark of a line that
// would begin as a request.
QString roff_paragraph(const QString& text) {
    QString source;
    for (const QString& line : platform::wrapped(roff_text(text), source_width - 2))
        source += roff_line(line);
    return source;
}

// Each entry a tagged paragraph: its term, its text, and its table a line each, as it stands.
QString roff_entries(const QList<platform::HelpEntry>& entries, bool text_below_term) {
    QString source;
    for (const platform::HelpEntry& entry : entries) {
        source += QStringLiteral(".TP\n") + roff_term(entry.term) + u'\n';
        if (!entry.text.isEmpty())
            source += (text_below_term ? QStringLiteral(".br\n") : QString()) +
                      roff_paragraph(entry.text);
        for (const QString& line : entry.table)
            source += QStringLiteral(".br\n") + roff_line(roff_text(line));
    }
    return source;
}

QString synopsis() {
    return roff_entries(platform::help_sections().usage, true);
}

QString options() {
    const platform::HelpSections sections = platform::help_sections();
    return roff_paragraph(sections.options_heading) + roff_entries(sections.options, false) +
           QStringLiteral(".PP\n") + roff_paragraph(sections.note);
}

QString exit_status() {
    QString source;
    for (const platform::ExitStatusMeaning& status : platform::exit_status_meanings)
        source += QStringLiteral(".TP\n.B %1\n").arg(status.status) +
                  roff_paragraph(QString::fromLatin1(status.meaning));
    return source;
}

} // namespace

int main(int argc, char** argv) {
    struct Section {
        const char* name;
        QString (*source)();
    };
    constexpr Section sections[] = {
        {"synopsis", synopsis}, {"options", options}, {"exit_status", exit_status}};
    for (const Section& section : sections) {
        if (argc == 2 && std::strcmp(argv[1], section.name) == 0) {
            const QByteArray bytes = section.source().toUtf8();
            std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    std::fputs("usage: dragon_manual_page synopsis|options|exit_status\n", stderr);
    return 2;
}

// Whether a display that Qt will go to answers: the platforms that Qt tries, in its order, with
// Qt's own options on the command line, whether Qt has a plugin for each, and a connection to
// each display server, made and dropped again before Qt makes its own.
#include "platform/process/display_check.h"

#include "platform/process/shell_quoting.h"

#include <QByteArrayList>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

using platform::QtDisplayOptions;

// Where the platforms come from, for the line that names them.
QString platforms_named_by(const QtDisplayOptions& options) {
    return options.platform.isEmpty() ? QStringLiteral("QT_QPA_PLATFORM")
                                      : QStringLiteral("-platform");
}

// Qt 6 tries a Wayland display first when WAYLAND_DISPLAY is set or the session says it is a
// Wayland one, then the X display; a list separated by semicolons (-platform on the command line,
// else QT_QPA_PLATFORM) replaces the order. Each entry may carry options after a colon, and Qt
// takes the names in any case.
QByteArrayList platforms_qt_tries(const QtDisplayOptions& options) {
    const QByteArray chosen =
        !options.platform.isEmpty() ? options.platform : qgetenv("QT_QPA_PLATFORM");
    QByteArrayList platforms;
    if (!chosen.isEmpty()) {
        for (const QByteArray& entry : chosen.split(';'))
            platforms.append(entry.split(':').constFirst().trimmed().toLower());
        return platforms;
    }
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        platforms.append("wayland");
    platforms.append("xcb");
    return platforms;
}

bool is_wayland(const QByteArray& platform) {
    return platform.startsWith("wayland");
}

// The folders where Qt looks for its platform plugins, in its order: the one that
// -platformpluginpath or QT_QPA_PLATFORM_PLUGIN_PATH names, then those of QT_PLUGIN_PATH, Qt's
// own and the program's folder, each with "platforms" below it.
QStringList plugin_folders(const QtDisplayOptions& options) {
    QStringList folders{QFile::decodeName(options.plugin_path),
                        qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH")};
    QStringList bases = qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    bases << QLibraryInfo::path(QLibraryInfo::PluginsPath)
          << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    for (const QString& base : bases)
        folders << base + QStringLiteral("/platforms");
    folders.removeAll(QString());
    return folders;
}

// Qt's platform plugins are files of their own, "libqNAME.so" for the platform NAME but for
// "wayland", which is libqwayland-generic. The Wayland ones come with qt6-wayland, which may be
// missing while the rest of Qt is there.
QString plugin_file(const QByteArray& platform) {
    return QStringLiteral("libq%1.so")
        .arg(platform == "wayland" ? QStringLiteral("wayland-generic")
                                   : QString::fromLatin1(platform));
}

bool qt_has_plugin(const QByteArray& platform, const QtDisplayOptions& options) {
    const QStringList folders = plugin_folders(options);
    return std::any_of(folders.cbegin(), folders.cend(), [&](const QString& folder) {
        return QFileInfo(QDir(folder), plugin_file(platform)).isFile();
    });
}

// The platforms that Qt has plugins for, as a line lists them.
QString platforms_qt_has(const QtDisplayOptions& options) {
    QStringList platforms;
    for (const QString& folder : plugin_folders(options)) {
        for (QString file : QDir(folder).entryList({QStringLiteral("libq*.so")}, QDir::Files)) {
            file = file.mid(4, file.size() - 7);
            platforms << (file == QStringLiteral("wayland-generic") ? QStringLiteral("wayland")
                                                                    : file);
        }
    }
    platforms.sort();
    platforms.removeDuplicates();
    return platforms.isEmpty() ? QStringLiteral("none") : platforms.join(QStringLiteral(", "));
}

// libwayland tells of its own failures on the standard error. While the program asks, it says
// why in a line of its own; afterwards libwayland's messages go out as they would have.
bool asking_wayland = false;

void tell_wayland_message(const char* format, va_list arguments) {
    if (!asking_wayland)
        std::vfprintf(stderr, format, arguments);
}

bool wayland_display_answers() {
    // A socket handed down by the parent can be taken only once, and that once is Qt's.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return true;
    wl_log_set_handler_client(tell_wayland_message);
    asking_wayland = true;
    wl_display* display = wl_display_connect(nullptr);
    asking_wayland = false;
    if (display == nullptr)
        return false;
    wl_display_disconnect(display);
    return true;
}

bool x_display_answers(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// A display's name as the line shows it, quoted as the command line quotes names.
QString shown_name(const QByteArray& name) {
    return QString::fromUtf8(platform::shell_quoted(QByteArrayView(name)));
}

QString named_display(const QString& kind, const QByteArray& name, const QString& named_by) {
    return QStringLiteral("the %1 display %2 named by %3").arg(kind, shown_name(name), named_by);
}

QString why_not_wayland(const QByteArray& platform, const QtDisplayOptions& options) {
    if (!qt_has_plugin(platform, options))
        return QStringLiteral("Qt's Wayland platform plugin is missing (Debian: install "
                              "qt6-wayland)");
    if (wayland_display_answers())
        return {};
    // Without WAYLAND_DISPLAY a Wayland session's display is the one of the usual name.
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return QStringLiteral("the Wayland display 'wayland-0' (WAYLAND_DISPLAY is not set) does "
                              "not answer");
    return named_display(QStringLiteral("Wayland"), qgetenv("WAYLAND_DISPLAY"),
                         QStringLiteral("WAYLAND_DISPLAY")) +
           QStringLiteral(" does not answer");
}

QString why_not_x(const QtDisplayOptions& options) {
    const bool on_command_line = !options.display.isEmpty();
    const QByteArray display = on_command_line ? options.display : qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("no X display is named (DISPLAY is not set)");
    if (x_display_answers(display))
        return {};
    return named_display(QStringLiteral("X"), display,
                         on_command_line ? QStringLiteral("-display") : QStringLiteral("DISPLAY")) +
           QStringLiteral(" does not answer");
}

// Why the platform cannot be had; empty when it can, or when it needs no display server.
QString why_not(const QByteArray& platform, const QtDisplayOptions& options) {
    if (is_wayland(platform))
        return why_not_wayland(platform, options);
    if (!qt_has_plugin(platform, options))
        return QStringLiteral("the platform %1 named by %2 is none of Qt's (%3)")
            .arg(shown_name(platform), platforms_named_by(options), platforms_qt_has(options));
    if (platform == "xcb")
        return why_not_x(options);
    return {};
}

} // namespace

namespace platform {

QtDisplayOptions qt_display_options(int argc, char** argv) {
    QtDisplayOptions options;
    for (int index = 1; index + 1 < argc; ++index) {
        const char* name = argv[index];
        if (std::strncmp(name, "--", 2) == 0)
            ++name;
        QByteArray* value = std::strcmp(name, "-platform") == 0             ? &options.platform
                            : std::strcmp(name, "-platformpluginpath") == 0 ? &options.plugin_path
                            : std::strcmp(name, "-display") == 0            ? &options.display
                                                                            : nullptr;
        if (value != nullptr)
            *value = argv[++index];
    }
    return options;
}

bool display_named(const QtDisplayOptions& options) {
    return !options.platform.isEmpty() || !options.display.isEmpty() ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           qgetenv("XDG_SESSION_TYPE") == "wayland";
}

std::string unanswered_displays(const QtDisplayOptions& options) {
    QStringList reasons;
    for (const QByteArray& platform : platforms_qt_tries(options)) {
        const QString reason = why_not(platform, options);
        if (reason.isEmpty())
            return {};
        if (!reasons.contains(reason))
            reasons.append(reason);
    }
    return QStringLiteral("dragon: %1, so there is no screen to show the window on.")
        .arg(reasons.join(QStringLiteral(", and ")))
        .toLocal8Bit()
        .toStdString();
}

} // namespace platform

// Whether a display that Qt will go to answers: the platforms that Qt tries, in its order, and a
// connection to each display server, made and dropped again before Qt makes its own.
#include "platform/process/display_check.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// Qt 6 tries a Wayland display first when WAYLAND_DISPLAY is set or the session says it is a
// Wayland one, then the X display; QT_QPA_PLATFORM, a list separated by semicolons, replaces the
// order. Each entry may carry options after a colon.
QByteArrayList platforms_qt_tries() {
    QByteArrayList platforms;
    if (const QByteArray chosen = qgetenv("QT_QPA_PLATFORM"); !chosen.isEmpty()) {
        for (const QByteArray& entry : chosen.split(';'))
            platforms.append(entry.split(':').constFirst().trimmed());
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

// Qt's Wayland plugins are files of their own (Debian: qt6-wayland), which may be missing while
// the rest of Qt is there. "wayland" is the plugin libqwayland-generic, "wayland-egl" is
// libqwayland-egl, and so on.
bool qt_has_plugin(const QByteArray& platform) {
    const QString file = QStringLiteral("libq%1.so")
                             .arg(platform == "wayland" ? QStringLiteral("wayland-generic")
                                                        : QString::fromLatin1(platform));
    QStringList folders;
    for (const QString& folder :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts))
        folders.append(folder + QStringLiteral("/platforms"));
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    folders.append(qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"));
    return std::any_of(folders.cbegin(), folders.cend(), [&](const QString& folder) {
        return !folder.isEmpty() && QFileInfo(QDir(folder), file).isFile();
    });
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

bool x_display_answers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

QString named_display(const QString& kind, const char* variable) {
    return QStringLiteral("the %1 display \"%2\" named by %3")
        .arg(kind, qEnvironmentVariable(variable), QLatin1String(variable));
}

// Why the platform cannot be had; empty when it can, or when it needs no display server.
QString why_not(const QByteArray& platform) {
    if (is_wayland(platform)) {
        if (!qt_has_plugin(platform))
            return QStringLiteral("Qt's Wayland platform plugin is missing (Debian: install "
                                  "qt6-wayland)");
        if (wayland_display_answers())
            return {};
        // Without WAYLAND_DISPLAY a Wayland session's display is the one of the usual name.
        if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
            return QStringLiteral(
                "the Wayland display \"wayland-0\" (WAYLAND_DISPLAY is not set) does "
                "not answer");
        return named_display(QStringLiteral("Wayland"), "WAYLAND_DISPLAY") +
               QStringLiteral(" does not answer");
    }
    if (platform == "xcb") {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return QStringLiteral("no X display is named (DISPLAY is not set)");
        if (!x_display_answers())
            return named_display(QStringLiteral("X"), "DISPLAY") +
                   QStringLiteral(" does not answer");
    }
    return {};
}

} // namespace

namespace platform {

std::string unanswered_displays() {
    QStringList reasons;
    for (const QByteArray& platform : platforms_qt_tries()) {
        const QString reason = why_not(platform);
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

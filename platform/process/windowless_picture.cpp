// The picture of dragon --render: the program draws, the platform writes the file and tells.
#include "platform/process/windowless_picture.h"

#include "platform/files/surface_file.h"
#include "platform/process/command_output.h"
#include "platform/process/exit_status.h"
#include "platform/process/shell_quoting.h"
#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_view.h"

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// What making the picture came to.
struct Made {
    PictureResult drawn{};
    bool surface_had = true; // a picture of pixels had its surface; one of edges needs none
    FileWriteResult written;
};

// Whether the surface that the routine opened for the picture is there, of the picture's size:
// the memory for it could be had.
bool surface_holds(const PictureResult& drawn) {
    const SurfaceReadLock lock;
    return surface_size(lock) == QSize(drawn.width, drawn.height);
}

// Draws the picture, then writes its file: the surface's pixels, or the edges that the program
// describes.
Made draw_and_write(const PictureCommand& command) {
    Made made;
    made.drawn = render_picture(command.request);
    if (!command.request.edges_only && !surface_holds(made.drawn)) {
        made.surface_had = false;
        return made;
    }
    made.written = write_surface_picture(command.path, *command.format, command.style);
    return made;
}

// One line on the standard error: the file's name, quoted so that a user can paste it back (see
// shell_quoting.h), and why it was not written in the command line's words. Memory that ran out
// for the picture may still be short for the line: then the system's words alone.
void tell_not_written(const QByteArray& path, const FileWriteResult& result) {
    std::fputs("dragon: cannot write ", stderr);
    write_shell_quoted(stderr, path);
    std::fputs(": ", stderr);
    try {
        const QByteArray reason = command_line_reason(result).toUtf8();
        std::fwrite(reason.constData(), 1, static_cast<std::size_t>(reason.size()), stderr);
    } catch (const std::bad_alloc&) {
        std::fputs(std::strerror(result.error_number != 0 ? result.error_number : ENOMEM), stderr);
    }
    std::fputc('\n', stderr);
}

QString pixels_text(std::int32_t count) {
    return count == 1 ? QStringLiteral("1 pixel") : QStringLiteral("%1 pixels").arg(count);
}

// What --verbose tells: the edges and the time, and a fitted dragon that is cut.
void tell_drawn(const PictureResult& drawn, std::chrono::milliseconds took) {
    const QString edges = pixels_text(drawn.edge_length);
    say(stderr, QStringLiteral("dragon: %1 edges of %2, %3 ms\n")
                    .arg(drawn.edge_count)
                    .arg(edges)
                    .arg(took.count()));
    if (!drawn.fitted_whole)
        say(stderr, QStringLiteral("dragon: the whole dragon does not fit on %1 x %2 with "
                                   "edges of %3; it is centred and cut at the borders\n")
                        .arg(drawn.width)
                        .arg(drawn.height)
                        .arg(edges));
}

int cannot_start_thread(const QString& reason) {
    say(stderr, QStringLiteral("dragon: could not start a thread to draw the picture on: %1\n")
                    .arg(reason));
    return status_not_written;
}

} // namespace

int make_picture(char* program_name, const PictureCommand& command) {
    // An application without any of Qt's window platforms, offscreen included: whatever DISPLAY
    // or QT_QPA_PLATFORM say, nothing looks for a display. The surface and the image files need
    // none, and a platform would warn on start-up where XDG_RUNTIME_DIR is not set.
    int qt_argument_count = 1;
    char* qt_arguments[] = {program_name, nullptr};
    const QCoreApplication application(qt_argument_count, qt_arguments);
    forbid_drawing_on_this_thread();

    const auto started = std::chrono::steady_clock::now();
    Made made;
    bool memory_ran_out = false;
    // The picture is drawn on a thread of its own because this thread holds the application and
    // so is the window thread, which never draws: the surface is taken and kept by the thread
    // that draws, as the program thread takes it in the window. This thread only waits, and
    // nothing calls it meanwhile.
    try {
        std::thread drawing([&] {
            try {
                made = draw_and_write(command);
            } catch (const std::bad_alloc&) {
                memory_ran_out = true;
            }
        });
        drawing.join();
    } catch (const std::system_error& error) {
        return cannot_start_thread(QString::fromLocal8Bit(error.code().message().c_str()));
    } catch (const std::bad_alloc&) {
        return cannot_start_thread(QStringLiteral("not enough memory"));
    }
    if (memory_ran_out) {
        say(stderr, QStringLiteral("dragon: not enough memory to make the picture\n"));
        return status_not_written;
    }
    if (!made.surface_had)
        say(stderr, QStringLiteral("dragon: not enough memory for a %1 x %2 surface\n")
                        .arg(made.drawn.width)
                        .arg(made.drawn.height));
    else if (!made.written.written())
        tell_not_written(command.path, made.written);
    if (command.verbose)
        tell_drawn(made.drawn, std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - started));
    return made.surface_had && made.written.written() ? status_done : status_not_written;
}

} // namespace platform

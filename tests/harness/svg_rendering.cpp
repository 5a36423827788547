// Rendering SVG files with rsvg-convert.
#include "tests/harness/svg_rendering.h"

#include <QFile>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace harness {

RenderedSvg render_svg(const QByteArray& svg) {
    RenderedSvg rendered;
    QTemporaryDir folder;
    const QString svg_path = folder.filePath(QStringLiteral("picture.svg"));
    const QString png_path = folder.filePath(QStringLiteral("picture.png"));
    QFile file(svg_path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) {
        rendered.problem = "the SVG could not be kept for the renderer";
        return rendered;
    }
    file.close();
    // Spawned, not started through QProcess. Qt's QProcess makes its child with clone() and
    // CLONE_VM, so the child shares this process's memory until it runs the program; the thread
    // sanitizer takes every clone() for a fork and resets its own books in the child, which are
    // then this process's books. After that it reports races on hand-overs that a mutex orders
    // (the SVG writer's blocks), or ends the process at its next thread when others were running.
    // posix_spawnp clones inside the C library, where the sanitizer does not step in.
    QByteArray png_name = QFile::encodeName(png_path), svg_name = QFile::encodeName(svg_path);
    char program[] = "rsvg-convert";
    char output_option[] = "-o";
    char* arguments[] = {program, output_option, png_name.data(), svg_name.data(), nullptr};
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        rendered.problem = "rsvg-convert (librsvg2-bin) failed";
        return rendered;
    }
    rendered.pixels = QImage(png_path).convertToFormat(QImage::Format_RGB32);
    if (rendered.pixels.isNull())
        rendered.problem = "rsvg-convert's picture cannot be read";
    return rendered;
}

} // namespace harness

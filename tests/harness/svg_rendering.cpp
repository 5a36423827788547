// Rendering SVG files with rsvg-convert.
#include "tests/harness/svg_rendering.h"

#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace harness {

namespace {

// rsvg-convert's command line for the rendering, without the last argument, the file.
std::vector<QByteArray> renderer_command(const QString& png_path, const SvgRendering& rendering) {
    std::vector<QByteArray> command = {"rsvg-convert", "-o", QFile::encodeName(png_path)};
    if (rendering.width > 0)
        command.insert(command.end(), {"-w", QByteArray::number(rendering.width), "-h",
                                       QByteArray::number(rendering.height)});
    if (!rendering.background.isEmpty())
        command.insert(command.end(), {"-b", rendering.background});
    return command;
}

} // namespace

RenderedSvg render_svg(const QByteArray& svg, const SvgRendering& rendering) {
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
    std::vector<QByteArray> command = renderer_command(png_path, rendering);
    command.push_back(QFile::encodeName(svg_path));
    std::vector<char*> arguments;
    for (QByteArray& argument : command)
        arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0 ||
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

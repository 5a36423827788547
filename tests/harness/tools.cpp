// The system's programs run to their end, their output and errors read through two pipes.
#include "tests/harness/tools.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace harness {

namespace {

// Reads both pipes to their end, whichever the program writes first, so that neither fills up.
void read_both(int output_pipe, int errors_pipe, ToolRun& run) {
    // An entry whose descriptor is negative is passed over by poll, which is how a finished pipe
    // drops out below.
    pollfd pipes[] = {{output_pipe, POLLIN, 0}, {errors_pipe, POLLIN, 0}};
    QByteArray* collected[] = {&run.output, &run.errors};
    int open_pipes = 2;
    while (open_pipes > 0) {
        if (::poll(pipes, 2, -1) < 0 && errno != EINTR)
            return;
        for (int index = 0; index < 2; ++index) {
            if (pipes[index].fd < 0 || pipes[index].revents == 0)
                continue;
            char block[4096];
            const ssize_t got = ::read(pipes[index].fd, block, sizeof block);
            if (got > 0) {
                collected[index]->append(block, got);
            } else if (got == 0 || errno != EINTR) {
                pipes[index].fd = -1;
                --open_pipes;
            }
        }
    }
}

} // namespace

ToolRun run_tool(const QStringList& command) {
    ToolRun run;
    std::vector<QByteArray> words;
    for (const QString& word : command)
        words.push_back(QFile::encodeName(word));
    // These pointers lead into the buffers of words, so words must be complete before they are
    // taken and must outlive the spawn.
    std::vector<char*> arguments;
    for (QByteArray& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    int output_pipe[2], errors_pipe[2];
    // Close-on-exec leaves the child only the copies made by adddup2 as its standard output and
    // errors.
    if (::pipe2(output_pipe, O_CLOEXEC) != 0)
        return run;
    if (::pipe2(errors_pipe, O_CLOEXEC) != 0) {
        ::close(output_pipe[0]);
        ::close(output_pipe[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors_pipe[1], STDERR_FILENO);
    pid_t child = 0;
    run.started =
        ::posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ) == 0;
    // This process's write ends must be closed before reading: while one stays open, read_both
    // would never see the end of that pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(output_pipe[1]);
    ::close(errors_pipe[1]);
    if (run.started)
        read_both(output_pipe[0], errors_pipe[0], run);
    ::close(output_pipe[0]);
    ::close(errors_pipe[0]);
    // The wait comes after the reading, since a child blocked on a full pipe would never exit. A
    // child killed by a signal leaves exit_status at -1.
    int status = 0;
    if (run.started && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exit_status = WEXITSTATUS(status);
    return run;
}

} // namespace harness

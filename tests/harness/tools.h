// The system's own programs that the tests run beside the program: runuser to act as another
// user, setfacl and getfacl, setfattr and getfattr, rsvg-convert.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace harness {

// What a program said and how it ended.
struct ToolRun {
    bool started = false;
    int exit_status = -1; // -1 when it did not end by itself
    QByteArray output;
    QByteArray errors;
    bool succeeded() const { return started && exit_status == 0; }
};

// Runs the command (its first word found on PATH) to its end, with this process's environment,
// and collects what it writes. Spawned, not started through QProcess: Qt's QProcess makes its
// child with clone() and CLONE_VM, so the child shares this process's memory until it runs the
// program; the thread sanitizer takes every clone() for a fork and resets its own books in the
// child, which are then this process's books, and reports races that a mutex orders. posix_spawnp
// clones inside the C library, where the sanitizer does not step in.
ToolRun run_tool(const QStringList& command);

} // namespace harness

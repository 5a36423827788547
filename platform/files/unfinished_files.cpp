// New files that a signal must not leave behind: a few slots that a signal handler can read.
#include "platform/files/unfinished_files.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The signals that end a process by default and that a user or a session sends to ask it to
// end: the terminal's Ctrl+C, a closed terminal, kill and a shutdown.
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGTERM};

// One file at most per writer at a time; a few writers at once are plenty.
constexpr int slot_count = 8;

// A slot is taken by its owner first, then filled, and only then shown to the handler through
// its folder; the handler reads nothing else. Lock-free atomics are safe in a signal handler.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<int> folder{-1}; // -1: nothing for the handler
    char name[NAME_MAX + 1] = {};
};
Slot slots[slot_count];
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Runs on whichever thread the signal reaches, maybe while a file is written on another: it
// removes every unfinished file, then ends the process by the signal itself, so that the parent
// sees how it ended. Only async-signal-safe calls.
void remove_unfinished_files_and_end(int signal_number) {
    for (Slot& slot : slots) {
        const int folder = slot.folder.load(std::memory_order_acquire);
        if (folder >= 0)
            ::unlinkat(folder, slot.name, 0);
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    ::raise(signal_number);
}

// Our handler in place of each ending signal's default action. Looked at for every new file:
// a part of the process, or a test, may have set a signal back to its default since.
void handle_ending_signals() {
    for (const int signal_number : ending_signals) {
        struct sigaction current {};
        if (::sigaction(signal_number, nullptr, &current) != 0)
            continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction ours {};
        ours.sa_handler = remove_unfinished_files_and_end;
        sigemptyset(&ours.sa_mask);
        for (const int other : ending_signals)
            sigaddset(&ours.sa_mask, other);
        ours.sa_flags = SA_RESTART;
        ::sigaction(signal_number, &ours, nullptr);
    }
}

} // namespace

UnfinishedFile::UnfinishedFile(int folder, const char* name) : slot_(-1) {
    if (std::strlen(name) > NAME_MAX)
        return;
    handle_ending_signals();
    for (int index = 0; index < slot_count; ++index) {
        bool free = false;
        if (slots[index].taken.compare_exchange_strong(free, true, std::memory_order_acquire)) {
            slot_ = index;
            break;
        }
    }
    // With every slot taken the file is still written; a signal would leave it behind.
    if (slot_ < 0)
        return;
    std::strcpy(slots[slot_].name, name);
    slots[slot_].folder.store(folder, std::memory_order_release);
}

UnfinishedFile::~UnfinishedFile() {
    if (slot_ < 0)
        return;
    slots[slot_].folder.store(-1, std::memory_order_release);
    slots[slot_].taken.store(false, std::memory_order_release);
}

} // namespace platform

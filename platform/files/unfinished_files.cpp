// New files that a signal must not leave behind: a few slots that a signal handler can read, and
// the steps that change whether a slot's name is a file of ours.
#include "platform/files/unfinished_files.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

// The signals whose default action ends the process (signal(7)), after which no unfinished file
// may stay: those that ask it to end (Ctrl+C and Ctrl+\ in a terminal, a closed terminal, kill,
// a shutdown), those of alarms, timers, profilers and limits (a broken pipe, a limit of processor
// time or of a file's size), those that a program may use for itself, and those of a fault, after
// which the process ends with a core file. SIGKILL and SIGSTOP cannot be handled. The real-time
// signals, SIGRTMIN to SIGRTMAX, end it too.
constexpr int standard_ending_signals[] = {
    SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
    SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
};

// Every ending signal, the standard and the real-time ones. Made before any handler can run, and
// never in one.
const sigset_t& ending_signals() {
    static const sigset_t set = [] {
        sigset_t signals{};
        sigemptyset(&signals);
        for (const int signal_number : standard_ending_signals)
            sigaddset(&signals, signal_number);
        for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
            sigaddset(&signals, signal_number);
        return signals;
    }();
    return set;
}

// One file at most per writer at a time; a few writers at once are plenty.
constexpr int slot_count = 8;

// What a slot's name is. Only the slot's owner moves it from one state to the next, but for
// `made` to `removing`, which the handler does.
enum SlotState : int {
    slot_free,     // no writer has the slot
    slot_not_ours, // the name is no file of ours: not made yet, another file's, or gone again
    slot_changing, // the owner makes the file, puts it in place or removes it
    slot_made,     // the name is our unfinished file
    slot_removing, // a handler removes the file, and the process ends
};

// The owner writes the folder and the name while the name is not ours, and shows them to the
// handler with `made`; the handler reads them only once it has moved `made` to `removing`, which
// no owner undoes. Lock-free atomics are safe in a signal handler.
struct Slot {
    std::atomic<int> state{slot_free};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
Slot slots[slot_count];
static_assert(std::atomic<int>::is_always_lock_free);

// How long a handler waits for a step of an owner on another thread: a moment on a local disk.
// A file system that does not answer (a network's) is not waited for longer; the process then
// ends without knowing whether the file was made, as SIGKILL would end it.
constexpr int longest_wait_ms = 1000;

// Removes the slot's file if it is ours. A step under way is waited for, since only its end
// tells whether the name is our file or another's (a name that O_EXCL found taken).
void remove_if_made(Slot& slot) {
    for (int waited_ms = 0;;) {
        int state = slot.state.load(std::memory_order_acquire);
        if (state == slot_made &&
            slot.state.compare_exchange_strong(state, slot_removing, std::memory_order_acquire)) {
            ::unlinkat(slot.folder, slot.name, 0);
            return;
        }
        if (state == slot_made)
            continue;
        if (state != slot_changing || waited_ms == longest_wait_ms)
            return;
        ::poll(nullptr, 0, 1);
        ++waited_ms;
    }
}

// Runs on whichever thread the signal reaches, maybe while a file is written on another: it
// removes every unfinished file, then ends the process by the signal itself, as the signal's
// default action would have ended it, so that the parent sees how it ended (and a fault leaves
// its core file). The signal, raised again at its default, waits until the handler returns; a
// fault's instruction would raise it anew. Only async-signal-safe calls.
void remove_unfinished_files_and_end(int signal_number) {
    for (Slot& slot : slots)
        remove_if_made(slot);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    ::raise(signal_number);
}

// Our handler in place of each ending signal's default action. A signal that the process
// inherited as ignored stays ignored, and one that another part of the process handles (the
// sanitizers handle the faults) stays with it. Looked at for every new file: a part of the
// process, or a test, may have set a signal back to its default since.
void handle_ending_signals() {
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (sigismember(&ending_signals(), signal_number) != 1)
            continue;
        struct sigaction current {};
        if (::sigaction(signal_number, nullptr, &current) != 0)
            continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction ours {};
        ours.sa_handler = remove_unfinished_files_and_end;
        ours.sa_mask = ending_signals();
        ours.sa_flags = SA_RESTART;
        ::sigaction(signal_number, &ours, nullptr);
    }
}

// A step that changes whether the slot's name is our file: while it lives, the slot shows
// `changing`, and the ending signals wait on this thread, so that the handler never runs here
// in the middle of the step, and a handler on another thread waits for its end. The step's end
// gives the slot its new state. Without a slot it only runs the step.
class SlotChange {
public:
    explicit SlotChange(int slot) : slot_(slot) {
        if (slot_ < 0)
            return;
        ::pthread_sigmask(SIG_BLOCK, &ending_signals(), &before_);
        int state = slots[slot_].state.load(std::memory_order_relaxed);
        while (state != slot_removing) {
            if (slots[slot_].state.compare_exchange_strong(state, slot_changing,
                                                           std::memory_order_acquire))
                return;
        }
        // A handler on another thread removes the file, and the process ends in a moment.
        for (;;)
            ::pause();
    }
    ~SlotChange() {
        if (slot_ < 0)
            return;
        const int error = errno;
        slots[slot_].state.store(made_ ? slot_made : slot_not_ours, std::memory_order_release);
        ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
        errno = error;
    }
    SlotChange(const SlotChange&) = delete;
    SlotChange& operator=(const SlotChange&) = delete;

    // Whether the name is our file after the step.
    void end_with(bool made) { made_ = made; }

private:
    int slot_;
    sigset_t before_{};
    bool made_ = false;
};

} // namespace

UnfinishedFile::UnfinishedFile(int folder) : folder_(folder) {
    handle_ending_signals();
    for (int index = 0; index < slot_count; ++index) {
        int free = slot_free;
        if (slots[index].state.compare_exchange_strong(free, slot_not_ours,
                                                       std::memory_order_acquire)) {
            slot_ = index;
            slots[index].folder = folder;
            return;
        }
    }
    // With every slot taken the file is still written; a signal would leave it behind.
}

UnfinishedFile::~UnfinishedFile() {
    if (made_) {
        SlotChange change(slot_);
        ::unlinkat(folder_, name_.c_str(), 0);
    }
    if (slot_ >= 0)
        slots[slot_].state.store(slot_free, std::memory_order_release);
}

int UnfinishedFile::make(const char* name, mode_t mode) {
    assert(!made_ && "one file for each UnfinishedFile");
    name_ = name;
    // A name too long for a folder is refused by the system; it needs no slot.
    const int slot = name_.size() <= NAME_MAX ? slot_ : -1;
    if (slot >= 0)
        std::strcpy(slots[slot].name, name);
    SlotChange change(slot);
    const int descriptor =
        ::openat(folder_, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    made_ = descriptor >= 0;
    change.end_with(made_);
    return descriptor;
}

int UnfinishedFile::take_place(const char* name) {
    SlotChange change(slot_);
    if (::renameat(folder_, name_.c_str(), folder_, name) != 0) {
        change.end_with(true);
        return errno;
    }
    made_ = false;
    return 0;
}

} // namespace platform

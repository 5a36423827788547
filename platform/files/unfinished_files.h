// New files that are not yet complete, made and put in place so that a signal that ends the
// process never leaves one behind, nor removes a file that is not one of them. Inside the
// platform; the program never includes this header.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

// A new file in the folder (a descriptor that stays open as long as this does), from the moment
// make made it until it takes another file's place. It is removed when this goes, and should a
// signal end the process meanwhile (any whose default action ends it: SIGTERM, SIGINT, SIGHUP,
// SIGQUIT, SIGPIPE, SIGUSR1, SIGXCPU, SIGSEGV, SIGABRT, a real-time signal ...), it is removed
// before the process ends by that signal, as it would have ended; only a file system that keeps
// the making or the placing from ending for a second may then leave it behind, as SIGKILL would.
// A signal that was ignored, or that another part of the process handles, is left as it was. A
// name that another file has is never removed.
class UnfinishedFile {
public:
    explicit UnfinishedFile(int folder);
    ~UnfinishedFile();
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;

    // Makes the file under a name that no file has yet (O_EXCL) and opens it for writing; returns
    // its descriptor, or -1 with errno set. Where the name is taken (EEXIST), another may follow.
    int make(const char* name, mode_t mode);

    // The complete file takes the place of the file of that name in the folder, in one step;
    // returns 0, or the error number. It is no longer removed then.
    int take_place(const char* name);

private:
    int folder_;
    int slot_ = -1;
    std::string name_;
    bool made_ = false;
};

} // namespace platform

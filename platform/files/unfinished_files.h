// New files that are not yet complete, removed when a signal ends the process before they are.
// Inside the platform; the program never includes this header.
#pragma once

namespace platform {

// While it lives, the new file of that name in the folder (a descriptor that stays open as long
// as this does) is removed should SIGHUP, SIGINT or SIGTERM end the process; the process then
// ends as the signal asks, by the signal. A signal that was ignored, or that another part of the
// process handles, is left as it was. Make one just before the file is made, so that no moment
// passes with the file there and its removal not yet told; the removal takes whatever has the
// name, so the name must be one that no other file can have (a new random name, made with
// O_EXCL). The name is at most 255 bytes, as any name in a folder is.
class UnfinishedFile {
public:
    UnfinishedFile(int folder, const char* name);
    ~UnfinishedFile();
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;

private:
    int slot_;
};

} // namespace platform

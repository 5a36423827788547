// An address-space limit for a test, so that allocations fail as they do under ulimit -v.
#pragma once

#include <cstddef>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace test_support {

// Whether a limit on the address space can be set here: the sanitizers reserve terabytes of it
// for their own bookkeeping, and under them any limit fails everything at once.
constexpr bool address_space_can_be_limited() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

// The process's address space now, in bytes.
inline std::size_t address_space_in_use() {
    std::size_t pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// While it lives, the process may map at most the given bytes more than it has mapped now.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t bytes_more) {
        getrlimit(RLIMIT_AS, &old_);
        rlimit limited = old_;
        limited.rlim_cur = address_space_in_use() + bytes_more;
        setrlimit(RLIMIT_AS, &limited);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &old_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit old_{};
};

} // namespace test_support

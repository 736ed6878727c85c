#pragma once
// A system that gives no more threads, for the tests of the way through when
// none can be had.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tv::test {

// The address space the process holds now, in bytes.
inline rlim_t addressSpaceInUse()
{
    unsigned long kb = 0;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmSize: %lu kB", &kb) == 1)
                break;
        std::fclose(status);
    }
    return rlim_t(kb) * 1024;
}

// While it lives, no new thread can be had: there is no room left for a
// thread's stack. Needs the process started by startWithoutStackCache.
class NoThreads {
public:
    NoThreads()
    {
        ::getrlimit(RLIMIT_AS, &saved_);
        rlimit tight = saved_;
        tight.rlim_cur = addressSpaceInUse() + (rlim_t(1) << 20);
        ::setrlimit(RLIMIT_AS, &tight);
    }
    ~NoThreads() { ::setrlimit(RLIMIT_AS, &saved_); }
    NoThreads(const NoThreads&) = delete;
    NoThreads& operator=(const NoThreads&) = delete;

private:
    rlimit saved_{};
};

// glibc keeps the stacks of ended threads for new ones, and a thread that
// takes a kept stack needs no room: the test's main() calls this first, and
// the process is started again with the cache off.
inline void startWithoutStackCache(char** argv)
{
    constexpr const char* kNoStackCache = "glibc.pthread.stack_cache_size=0";
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (!tunables || std::string(tunables).find(kNoStackCache) == std::string::npos) {
        ::setenv("GLIBC_TUNABLES", kNoStackCache, 1);
        ::execv("/proc/self/exe", argv);
    }
}

} // namespace tv::test

/*
 * Each FileCalls method in the default object passes its arguments straight to the system call of
 * the same name and returns its result unchanged. The one that differs is unwrittenBytes, which
 * reads a memory summary file. fileCalls and setFileCalls get and replace the object that is in
 * use through Installed<FileCalls>.
 */
#include "platform/core/FileCalls.h"

#include "platform/core/Installed.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tv {

FileCalls::~FileCalls() = default;

int FileCalls::open(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

ssize_t FileCalls::write(int fd, const void* data, size_t size)
{
    return ::write(fd, data, size);
}

int FileCalls::fchmod(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}

int FileCalls::fchown(int fd, uid_t owner, gid_t group)
{
    return ::fchown(fd, owner, group);
}

int FileCalls::fsetxattr(int fd, const char* name, const void* value, size_t size)
{
    // Flags of 0 let the call create the attribute or replace one that is already there.
    return ::fsetxattr(fd, name, value, size, 0);
}

int FileCalls::fsync(int fd)
{
    return ::fsync(fd);
}

int FileCalls::syncfs(int fd)
{
    return ::syncfs(fd);
}

long long FileCalls::unwrittenBytes()
{
    // The e in the mode sets close-on-exec, so the descriptor is not left open in a child process.
    FILE* info = std::fopen("/proc/meminfo", "re");
    if (!info)
        return -1;
    long long total = 0;
    int found = 0;
    char line[256];
    while (found < 2 && std::fgets(line, sizeof line, info)) {
        long long kb = 0;
        // The kB figures are summed as bytes: Dirty 120 kB and Writeback 8 kB make 128 times 1024,
        // which is 131072.
        if (std::sscanf(line, "Dirty: %lld kB", &kb) == 1 || std::sscanf(line, "Writeback: %lld kB", &kb) == 1) {
            total += kb * 1024;
            ++found;
        }
    }
    std::fclose(info);
    // With only one of the two lines found, the sum would be partial, so -1 is returned instead.
    return found == 2 ? total : -1;
}

int FileCalls::close(int fd)
{
    return ::close(fd);
}

int FileCalls::linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

int FileCalls::rename(const char* from, const char* to)
{
    return ::rename(from, to);
}

int FileCalls::unlink(const char* path)
{
    return ::unlink(path);
}

FileCalls& fileCalls()
{
    return Installed<FileCalls>::get();
}

void setFileCalls(FileCalls* calls)
{
    Installed<FileCalls>::set(calls);
}

} // namespace tv

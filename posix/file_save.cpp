#include "posix/file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/system.h"

namespace {

// Tries at a fresh temporary name before the save gives up.
constexpr int kTempTries = 64;
// A temporary file untouched this long belongs to no save still going on.
constexpr time_t kStaleSeconds = 600;
constexpr char kTempSuffix[] = ".tmp";

// Creates "<name>.<pid>-<ns>-<n>.tmp" in the directory under a name nobody
// has used; the name in temp.
int CreateTemp(int dirFd, const char* name, char (&temp)[320]) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < kTempTries; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::snprintf(temp, sizeof temp, "%s.%ld-%lx-%u.tmp", name, static_cast<long>(::getpid()),
                      static_cast<unsigned long>(now.tv_nsec), counter++);
        const int fd =
            ::openat(dirFd, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool RenameInto(int dirFd, const char* from, const char* to, bool replace) {
    if (replace) return ::renameat(dirFd, from, dirFd, to) == 0;
#ifdef RENAME_NOREPLACE
    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system without the flag: a hard link never replaces either.
    if (::linkat(dirFd, from, dirFd, to, 0) != 0) return false;
    ::unlinkat(dirFd, from, 0);
    return true;
}

void SyncDirectory(int dirFd) {
    if (dirFd != AT_FDCWD) {
        ::fsync(dirFd);
        return;
    }
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename is done; a directory that cannot sync keeps it
    ::close(fd);
}

// Why the file in place may not be replaced, or null when it may (or when
// there is none).
const char* KeepReason(int dirFd, const char* name) {
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return nullptr;
    if (S_ISLNK(st.st_mode)) return GameText("a symbolic link, not replaced");
    if (!S_ISREG(st.st_mode)) return GameText("not a regular file");
    if (!(st.st_mode & S_IWUSR) || ::faccessat(dirFd, name, W_OK, 0) != 0)
        return GameText("read-only, not replaced");
    return nullptr;
}

// "<target>.<pid>-<ns>-<n>.tmp" as CreateTemp names it: the target's length,
// or 0 when the name is not one.
size_t TempTargetLength(const char* name) {
    const size_t n = std::strlen(name);
    const size_t suffix = sizeof kTempSuffix - 1;
    if (n <= suffix || std::strcmp(name + n - suffix, kTempSuffix) != 0) return 0;
    // Back over "<n>", "-<ns>", "-<pid>" to the dot after the target.
    size_t at = n - suffix;
    auto digits = [&](bool hex) {
        const size_t end = at;
        while (at > 0 && ((name[at - 1] >= '0' && name[at - 1] <= '9') ||
                          (hex && name[at - 1] >= 'a' && name[at - 1] <= 'f')))
            --at;
        return at < end;
    };
    if (!digits(false) || at == 0 || name[--at] != '-') return 0;
    if (!digits(true) || at == 0 || name[--at] != '-') return 0;
    if (!digits(false) || at == 0 || name[--at] != '.') return 0;
    return at;
}

bool IsTarget(const char* target, size_t length, const void* context) {
    const char* name = static_cast<const char*>(context);
    return std::strlen(name) == length && std::strncmp(name, target, length) == 0;
}

}  // namespace

void RemoveStaleTemps(int dirFd, SaveTargetFilter owned, const void* context) {
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const time_t now = std::time(nullptr);
    alignas(8) char buffer[8192];  // the directory read without allocating
    for (;;) {
        const long n = ::getdents64(fd, reinterpret_cast<dirent64*>(buffer), sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            const size_t length = TempTargetLength(e->d_name);
            if (length == 0 || !owned(e->d_name, length, context)) continue;
            struct stat st;
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
                st.st_mtime > now - kStaleSeconds)
                continue;
            ::unlinkat(fd, e->d_name, 0);
        }
    }
    ::close(fd);
}

int LockDirectory(int dirFd) {
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked == 0) return fd;
    ::close(fd);
    return -1;
}

void UnlockDirectory(int lockFd) {
    if (lockFd >= 0) ::close(lockFd);  // closing lets the lock go
}

const char* SaveErrorReason(int error) {
    return error ? std::strerror(error) : GameText("the disk is full");
}

bool WriteAllBytes(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

const char* SaveFileSafely(int dirFd, const char* name, bool replace, FileContentWriter write,
                           void* context, bool* taken) {
    if (replace)
        if (const char* keep = KeepReason(dirFd, name)) return keep;
    char temp[320];
    if (std::strlen(name) > 256) return SaveErrorReason(ENAMETOOLONG);
    RemoveStaleTemps(dirFd, IsTarget, name);
    const int fd = CreateTemp(dirFd, name, temp);
    if (fd < 0) return SaveErrorReason(errno);
    errno = 0;
    bool ok = write(context, fd) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && !RenameInto(dirFd, temp, name, replace)) {
        ok = false;
        error = errno;
        if (taken) *taken = error == EEXIST;
    }
    if (!ok) {
        ::unlinkat(dirFd, temp, 0);
        return SaveErrorReason(error);
    }
    SyncDirectory(dirFd);
    return nullptr;
}

/*
 * Reads regular files under a size limit and reports failures through a FileRead. OpenRegularFile
 * checks the open descriptor, and both readers then pull bytes through ReadFully, try for a byte
 * beyond what they expect so that a longer file shows itself, and close the descriptor themselves.
 * FileErrorReason turns the outcome into words.
 */
#include "posix/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system.h"

// Resets r first, so a reader starts from no error and size 0. *size is written only on success.
int OpenRegularFile(const char* path, uint64_t maxSize, uint64_t* size, FileRead& r) {
    r = FileRead{};
    // O_NOCTTY keeps a terminal at this path from becoming the process's controlling one before
    // fstat turns it down.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        r.sysError = errno;
        r.error = errno == ENOENT ? FileError::Missing : FileError::CannotOpen;
        return -1;
    }
    struct stat st;
    // The descriptor is examined, not the path, so the file checked is the one read even if the
    // name is replaced in between.
    if (::fstat(fd, &st) != 0) {
        r.sysError = errno;
        r.error = FileError::ReadFailed;
    } else if (!S_ISREG(st.st_mode)) {
        r.error = FileError::NotRegular;
    } else if (static_cast<uint64_t>(st.st_size) > maxSize) {
        r.error = FileError::TooLarge;
        r.limit = maxSize;
    } else {
        *size = static_cast<uint64_t>(st.st_size);
        return fd;
    }
    ::close(fd);
    return -1;
}

namespace {

// Fills buffer from fd until it is full or the file ends.
bool ReadFully(int fd, uint8_t* buffer, size_t capacity, size_t* got, FileRead& r) {
    *got = 0;
    while (*got < capacity) {
        const ssize_t n = ::read(fd, buffer + *got, capacity - *got);
        // A signal that arrived before any data is not a failure; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.error = FileError::ReadFailed;
            r.sysError = errno;
            return false;
        }
        // End of file still counts as success; callers compare *got with capacity to tell a short
        // file.
        if (n == 0) break;
        *got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

FileRead ReadFilePrefix(const char* path, uint8_t* buffer, size_t capacity, uint64_t maxSize) {
    FileRead r;
    uint64_t size = 0;
    const int fd = OpenRegularFile(path, maxSize, &size, r);
    if (fd < 0) return r;
    // A full buffer does not tell whether the file goes on. With capacity 100 and maxSize 200, a
    // 100-byte file leaves more false and a 101-byte one sets it.
    if (ReadFully(fd, buffer, capacity, &r.size, r) && r.size == capacity) {
        uint8_t next;
        size_t extra = 0;
        if (ReadFully(fd, &next, 1, &extra, r)) r.more = extra == 1;
        // Grown past its limit since the size was looked at.
        if (r.more && capacity >= maxSize) {
            r.error = FileError::TooLarge;
            r.limit = maxSize;
        }
    }
    ::close(fd);
    // Bytes may already be in buffer, but after an error none of them count.
    if (r.error != FileError::None) r.size = 0;
    return r;
}

FileRead ReadWholeFile(const char* path, uint64_t maxSize, uint8_t** data) {
    *data = nullptr;
    FileRead r;
    uint64_t size = 0;
    const int fd = OpenRegularFile(path, maxSize, &size, r);
    if (fd < 0) return r;
    // One byte more than the size, to see a file that changed under us.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!bytes) {
        r.error = FileError::NoMemory;
    } else if (ReadFully(fd, bytes, static_cast<size_t>(size) + 1, &r.size, r) && r.size != size) {
        // For a 10-byte file 11 bytes are asked for; getting 9 or 11 means it shrank or grew.
        r.error = FileError::ReadFailed;  // sysError 0: it changed while read
    }
    ::close(fd);
    if (r.error != FileError::None) {
        // free accepts the null of a failed malloc, so both kinds of failure share this exit.
        std::free(bytes);
        r.size = 0;
        return r;
    }
    *data = bytes;
    return r;
}

const char* FileErrorReason(const FileRead& r, char* text, size_t capacity) {
    switch (r.error) {
        case FileError::None: std::snprintf(text, capacity, "read"); break;
        case FileError::Missing:
        case FileError::CannotOpen:
            std::snprintf(text, capacity, "%s", std::strerror(r.sysError));
            break;
        case FileError::NotRegular:
            std::snprintf(text, capacity, "%s", GameText("not a regular file"));
            break;
        case FileError::TooLarge:
            // The marked text is itself the format, so its %llu must match the argument.
            std::snprintf(text, capacity, GameText("larger than %llu bytes"),
                          static_cast<unsigned long long>(r.limit));
            break;
        case FileError::ReadFailed:
            std::snprintf(
                text, capacity, "%s",
                r.sysError ? std::strerror(r.sysError) : GameText("changed while it was read"));
            break;
        case FileError::NoMemory:
            std::snprintf(text, capacity, "%s", GameText("out of memory"));
            break;
    }
    return text;
}

void ReportFileError(const char* what, const char* path, const FileRead& r) {
    // A reason longer than 127 characters is cut to fit.
    char reason[128];
    ReportFailure(what, path, FileErrorReason(r, reason, sizeof reason));
}

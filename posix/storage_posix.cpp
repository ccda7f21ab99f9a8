// The storage seam over the working directory: the game's files and its
// assets are files there, read by the safe open and saved by the safe save.
#include <fcntl.h>

#include "platform/storage.h"
#include "posix/file_read.h"
#include "posix/file_save.h"

FileRead ReadGameFile(const char* name, uint8_t* buffer, size_t capacity, uint64_t maxSize) {
    return ReadFilePrefix(name, buffer, capacity, maxSize);
}

const char* WriteGameFile(const char* name, const char* data, size_t size) {
    struct Bytes {
        const char* data;
        size_t size;
    } bytes{data, size};
    const FileContentWriter write = [](void* context, int fd) {
        const Bytes& b = *static_cast<const Bytes*>(context);
        return WriteAllBytes(fd, b.data, b.size);
    };
    return SaveFileSafely(AT_FDCWD, name, true, write, &bytes);
}

// A lock on the working directory, where the files are.
int HoldGameFiles() { return LockDirectory(AT_FDCWD); }
void ReleaseGameFiles(int token) { UnlockDirectory(token); }

FileRead ReadAssetFile(const char* name, uint8_t* buffer, size_t capacity, uint64_t maxSize) {
    return ReadFilePrefix(name, buffer, capacity, maxSize);
}

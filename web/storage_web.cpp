// The storage seam in the browser. The game's files are kept in
// localStorage under "torvalune/<name>", read and written when the game
// asks; the only asset, the sheet, is embedded in the page's memory.
#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/storage.h"
#include "platform/system.h"

namespace {

// The stored text's length in UTF-8 bytes, its first capacity bytes copied
// to buffer; -1 when nothing is stored, -2 when the storage refuses.
EM_JS(double, WebReadStored, (const char* name, uint8_t* buffer, double capacity), {
    try {
        const text = localStorage.getItem("torvalune/" + UTF8ToString(name));
        if (text == null) return -1;
        const bytes = new TextEncoder().encode(text);
        HEAPU8.set(bytes.subarray(0, capacity), buffer);
        return bytes.length;
    } catch (e) {
        return -2;
    }
});

// True when the storage took the text.
EM_JS(int, WebWriteStored, (const char* name, const char* data, double size), {
    try {
        localStorage.setItem("torvalune/" + UTF8ToString(name),
                             new TextDecoder().decode(HEAPU8.subarray(data, data + size)));
        return 1;
    } catch (e) {
        return 0;
    }
});

}  // namespace

FileRead ReadGameFile(const char* name, uint8_t* buffer, size_t capacity, uint64_t maxSize) {
    FileRead r{};
    const double got = WebReadStored(name, buffer, static_cast<double>(capacity));
    if (got < 0) {
        r.error = got == -1 ? FileError::Missing : FileError::CannotOpen;
        return r;
    }
    const uint64_t size = static_cast<uint64_t>(got);
    if (size > maxSize) {
        r.error = FileError::TooLarge;
        r.limit = maxSize;
        return r;
    }
    r.size = size < capacity ? static_cast<size_t>(size) : capacity;
    r.more = size > capacity;
    return r;
}

const char* WriteGameFile(const char* name, const char* data, size_t size) {
    if (WebWriteStored(name, data, static_cast<double>(size))) return nullptr;
    return GameText("the browser's storage refused it");
}

// The sheet is embedded at start-up in the memory file system, where
// nothing else can have put anything but a file.
// localStorage offers no lock that does not wait, and the page never waits:
// saves of two tabs at one moment are not held apart.
int HoldGameFiles() { return 0; }
void ReleaseGameFiles(int) {}

FileRead ReadAssetFile(const char* name, uint8_t* buffer, size_t capacity, uint64_t maxSize) {
    FileRead r{};
    std::FILE* file = std::fopen(name, "rb");
    if (!file) {
        r.sysError = errno;
        r.error = errno == ENOENT ? FileError::Missing : FileError::CannotOpen;
        return r;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        r.sysError = errno;
        r.error = FileError::ReadFailed;
    } else if (static_cast<uint64_t>(size) > maxSize) {
        r.error = FileError::TooLarge;
        r.limit = maxSize;
    } else {
        r.size = std::fread(buffer, 1, capacity, file);
        r.more = static_cast<uint64_t>(size) > r.size;
        if (r.size < capacity && r.more) r.error = FileError::ReadFailed;
    }
    std::fclose(file);
    return r;
}

// The page's reads fail in fewer ways than a file system's: nothing but a
// file is ever embedded, and nothing is allocated.
const char* FileErrorReason(const FileRead& r, char* text, size_t capacity) {
    if (r.error == FileError::TooLarge)
        std::snprintf(text, capacity, GameText("larger than %llu bytes"),
                      static_cast<unsigned long long>(r.limit));
    else if (r.sysError)
        std::snprintf(text, capacity, "%s", std::strerror(r.sysError));
    else
        std::snprintf(text, capacity, "%s",
                      r.error == FileError::Missing ? GameText("not there")
                      : r.error == FileError::None
                          ? "read"
                          : GameText("the browser's storage cannot be read"));
    return text;
}

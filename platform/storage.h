// Storage seam: the files the core reads and saves. posix/storage_posix.cpp
// implements it over the working directory for the desktop and the headless
// hosts, web/storage_web.cpp over the browser's storage for the page.
#pragma once

#include <cstddef>
#include <cstdint>

enum class FileError : int32_t {
    None = 0,
    Missing,     // no such file (or a dangling link)
    CannotOpen,  // any other refusal of open: sysError says which
    NotRegular,  // a directory, FIFO, device or socket
    TooLarge,    // beyond the kind's limit
    ReadFailed,  // sysError says which, or 0: the file changed while read
    NoMemory,
};

struct FileRead {
    FileError error;
    int32_t sysError;  // the host's error number where it tells why
    uint64_t limit;    // the limit a TooLarge file exceeded
    size_t size;       // bytes read
    bool more;         // a prefix read: the file goes on past them
};

// At most capacity bytes from the start of one of the game's own files (the
// high score, "high_score.txt"); a file of more than maxSize bytes is
// refused. One never written is FileError::Missing.
FileRead ReadGameFile(const char* name, uint8_t* buffer, size_t capacity, uint64_t maxSize);

// Puts size bytes in the place of the game's file name, all of them or none:
// an interrupted save leaves the old file. Null when saved, else why not,
// for the player.
const char* WriteGameFile(const char* name, const char* data, size_t size);

// Holds the game's files for a read, compare and save, so that games sharing
// them (two windows, two logins) take turns; the token for ReleaseGameFiles.
// Where they cannot be held the save goes on without.
int HoldGameFiles();
void ReleaseGameFiles(int token);

// At most capacity bytes from the start of an asset the game may take from
// outside (the sprite sheet "GAMEBMP" when the program carries none); one of
// more than maxSize bytes is refused.
FileRead ReadAssetFile(const char* name, uint8_t* buffer, size_t capacity, uint64_t maxSize);

// Why a read failed, in a few words for the player, written into text.
const char* FileErrorReason(const FileRead& r, char* text, size_t capacity);

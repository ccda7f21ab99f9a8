// Reading the files the game takes from outside: the high score, the sheet
// file and the sound files. Only a regular file is read. It is opened
// without blocking (a FIFO in its place would otherwise wait for a writer
// for ever) and checked with fstat before a byte is read, so a directory,
// device, FIFO or socket is refused at once; each kind of file has a size
// beyond which it is refused rather than read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/storage.h"

// Opens path for reading if it names a regular file of at most maxSize
// bytes, for a reader that takes the file piece by piece; its size in
// *size. The descriptor (close-on-exec) is the caller's to close. -1 with
// r filled in otherwise.
int OpenRegularFile(const char* path, uint64_t maxSize, uint64_t* size, FileRead& r);

// Reads at most capacity bytes from the start of the regular file at path.
// A file of more than maxSize bytes is refused.
FileRead ReadFilePrefix(const char* path, uint8_t* buffer, size_t capacity, uint64_t maxSize);

// Reads the whole regular file at path, of at most maxSize bytes, into
// memory from malloc that the caller frees (*data is null on failure).
FileRead ReadWholeFile(const char* path, uint64_t maxSize, uint8_t** data);

// The failure report "<what>: <path>: <reason>" (what is a GameText).
void ReportFileError(const char* what, const char* path, const FileRead& r);

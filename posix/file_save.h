// Saving a file of the game's (the high score, a recording) so that no
// planted file or link is ever opened or followed and an interrupted save
// leaves the old file: a temporary file of its own beside the target, under
// a new name each time, created exclusively; written, synced, renamed over
// the target, and the directory synced.
#pragma once

#include <cstddef>

// Writes the whole content to the open file; false on a failed write (errno
// tells why, or 0 for a full disk).
using FileContentWriter = bool (*)(void* context, int fd);

// Writes all of data to fd, resuming after interruptions.
bool WriteAllBytes(int fd, const char* data, size_t size);

// errno's reason for the player; 0 (a write that stopped short) reads as a
// full disk.
const char* SaveErrorReason(int error);

// Saves name in the directory dirFd (AT_FDCWD for the working directory)
// with what write puts in the temporary file. With replace, over whatever
// plain writable file is there; without, only to a name not taken yet
// (*taken is set when it was). A link in the target's place is not
// renamed over nor written through, and a read-only file is the player's
// to keep. Null when saved, else why not, for the player.
const char* SaveFileSafely(int dirFd, const char* name, bool replace, FileContentWriter write,
                           void* context, bool* taken = nullptr);

// Whether `owned` takes a target's name (not terminated: length chars).
using SaveTargetFilter = bool (*)(const char* target, size_t length, const void* context);
// Removes what saves cut short (kill -9, a crash, a power cut) left in the
// directory: regular files of the temporary files' own naming, for a target
// owned accepts, untouched for longer than any save lasts. SaveFileSafely
// does so for its own target.
void RemoveStaleTemps(int dirFd, SaveTargetFilter owned, const void* context);

// An exclusive lock on the directory (flock) for a read-compare-save of a
// file in it, so that games sharing the directory take turns; the
// descriptor to give UnlockDirectory, or -1 when there is no lock to be had
// (the save then goes on without it).
int LockDirectory(int dirFd);
void UnlockDirectory(int lockFd);

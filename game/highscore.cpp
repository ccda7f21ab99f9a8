// The best score survives between runs in "high_score.txt" in the working
// directory.
//
// A save writes a temporary file of its own: a new name each time, created
// exclusively, so no file or link planted under any name is opened or
// followed, and two games saving at once each write their own. It is synced,
// renamed over the old file and the directory synced, so a failed or
// interrupted save leaves the old score, and concurrent saves leave one
// whole value or the other.
//
// A "high_score.txt" the user has made read-only, or may not write, is kept
// and the save fails as any other. A symbolic link in its place is refused
// too, and stays: renaming over it would put a plain file in the link's
// stead, and writing through it would let a link planted in a shared
// directory choose what the game overwrites.
#include <fcntl.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "game/game.h"
#include "platform/system.h"
#include "posix/file_read.h"
#include "posix/file_save.h"

namespace {
constexpr char kFileName[] = "high_score.txt";
constexpr char kSaveFailed[] = "データファイルのオープンに失敗しました。保存を中止しました。\n";
// Only the start of the file is read: room for white space, a sign and far
// more digits than any int32 has. A number still going on past it reads as
// one beyond int32 would, as 0.
constexpr size_t kReadBytes = 64;

// "%d" semantics without its undefined behaviour on overflow: leading white
// space skipped, optional sign, digits, anything after ignored. No number
// at the start, or one beyond int32, reads as 0.
int32_t ParseScore(const uint8_t* p, size_t n, bool more) {
    size_t i = 0;
    while (i < n && (p[i] == ' ' || (p[i] >= '\t' && p[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    if (i >= n || p[i] < '0' || p[i] > '9') return 0;
    long long v = 0;
    for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
        v = v * 10 + (p[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) return 0;
    }
    if (i == n && more) return 0;  // digits past what was read
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return 0;
    return static_cast<int32_t>(v);
}

// The game's message, then the reason for the player.
void SaveFailed(const char* reason) {
    DebugOutput(kSaveFailed);
    ReportFailure(GameText("cannot save the high score"), kFileName, reason);
}

// Watching or verifying a recording: the run starts from the recorded
// high score, and the file is neither read nor written.
bool g_bRecordedHighScore = false;
int32_t g_recordedHighScore = 0;

}  // namespace

void UseRecordedHighScore(bool use, int32_t value) {
    g_bRecordedHighScore = use;
    g_recordedHighScore = value;
}

int32_t LoadHighScore() {
    if (g_bRecordedHighScore) return g_recordedHighScore;
    uint8_t start[kReadBytes];
    const FileRead r = ReadFilePrefix(kFileName, start, sizeof start, UINT64_MAX);
    if (r.error != FileError::None) {
        if (r.error != FileError::Missing)
            ReportFileError(GameText("cannot read the high score"), kFileName, r);
        return 0;
    }
    return ParseScore(start, r.size, r.more);
}

void SaveHighScore(int32_t value) {
    if (g_bRecordedHighScore) return;
    struct Digits {
        char text[16];
        int len;
    } digits;
    digits.len = std::snprintf(digits.text, sizeof digits.text, "%d", value);
    const FileContentWriter write = [](void* context, int fd) {
        const Digits& d = *static_cast<const Digits*>(context);
        return WriteAllBytes(fd, d.text, static_cast<size_t>(d.len));
    };
    if (const char* why = SaveFileSafely(AT_FDCWD, kFileName, true, write, &digits))
        SaveFailed(why);
}

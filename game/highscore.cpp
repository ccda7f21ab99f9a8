// The best score survives between runs in "high_score.txt" in the working
// directory (the page keeps it in the browser's storage). The host saves it
// whole or not at all; on the desktop a planted file or link is never
// followed and a read-only one is kept (posix/file_save.h).
//
// Games sharing the file (two windows, two logins) each compare against the
// value read at their start; so the save reads it again with the files held
// for it and leaves a higher value there as it is.
#include <climits>
#include <cstdio>
#include <cstring>

#include "game/game.h"
#include "platform/storage.h"
#include "platform/system.h"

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

// The file's score, 0 when there is none; r says how the read went.
int32_t ReadHighScoreFile(FileRead* r) {
    uint8_t start[kReadBytes];
    *r = ReadGameFile(kFileName, start, sizeof start, UINT64_MAX);
    return r->error == FileError::None ? ParseScore(start, r->size, r->more) : 0;
}

}  // namespace

void UseRecordedHighScore(bool use, int32_t value) {
    g_bRecordedHighScore = use;
    g_recordedHighScore = value;
}

int32_t LoadHighScore() {
    if (g_bRecordedHighScore) return g_recordedHighScore;
    FileRead r;
    const int32_t score = ReadHighScoreFile(&r);
    if (r.error != FileError::None && r.error != FileError::Missing) {
        char why[128];
        ReportFailure(GameText("cannot read the high score"), kFileName,
                      FileErrorReason(r, why, sizeof why));
    }
    return score;
}

void SaveHighScore(int32_t value) {
    if (g_bRecordedHighScore) return;
    char digits[16];
    const int len = std::snprintf(digits, sizeof digits, "%d", value);
    const int held = HoldGameFiles();
    FileRead r;
    const int32_t saved = ReadHighScoreFile(&r);
    if (r.error != FileError::None || saved < value)
        if (const char* why = WriteGameFile(kFileName, digits, static_cast<size_t>(len)))
            SaveFailed(why);
    ReleaseGameFiles(held);
}

// The best score survives between runs in "high_score.txt" in the working
// directory. Saving goes through a temporary file renamed over the old one,
// so a failed or interrupted save never loses the score already there.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "game/game.h"
#include "platform/system.h"

namespace {
constexpr char kFileName[] = "high_score.txt";
constexpr char kTempName[] = "high_score.txt.tmp";
constexpr char kSaveFailed[] = "データファイルのオープンに失敗しました。保存を中止しました。\n";

// "%d" semantics without its undefined behaviour on overflow: leading white
// space skipped, optional sign, digits, anything after ignored. No number
// at the start, or one beyond int32, reads as 0.
int32_t ReadScore(std::FILE* f) {
    int c = std::getc(f);
    while (c == ' ' || (c >= '\t' && c <= '\r')) c = std::getc(f);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::getc(f);
    }
    if (c < '0' || c > '9') return 0;
    long long v = 0;
    for (; c >= '0' && c <= '9'; c = std::getc(f)) {
        v = v * 10 + (c - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) return 0;
    }
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t LoadHighScore() {
    std::FILE* f = std::fopen(kFileName, "r");
    if (!f) return 0;
    const int32_t value = ReadScore(f);
    std::fclose(f);
    return value;
}

void SaveHighScore(int32_t value) {
    char digits[16];
    const int len = std::snprintf(digits, sizeof digits, "%d", value);
    bool ok = false;
    const int fd = ::open(kTempName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ok = ::write(fd, digits, static_cast<size_t>(len)) == len && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        if (ok) ok = ::rename(kTempName, kFileName) == 0;
        if (!ok) ::unlink(kTempName);
    }
    if (!ok) DebugOutput(kSaveFailed);
}

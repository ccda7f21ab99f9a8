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
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "game/file_read.h"
#include "game/game.h"
#include "platform/system.h"

namespace {
constexpr char kFileName[] = "high_score.txt";
constexpr char kSaveFailed[] = "データファイルのオープンに失敗しました。保存を中止しました。\n";
// Only the start of the file is read: room for white space, a sign and far
// more digits than any int32 has. A number still going on past it reads as
// one beyond int32 would, as 0.
constexpr size_t kReadBytes = 64;
// Tries at a fresh temporary name before the save gives up.
constexpr int kTempTries = 64;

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

// Why the file in place may not be replaced, or null when it may (or when
// there is none).
const char* KeepReason() {
    struct stat st;
    if (::lstat(kFileName, &st) != 0) return nullptr;
    if (S_ISLNK(st.st_mode)) return GameText("a symbolic link, not replaced");
    if (!S_ISREG(st.st_mode)) return GameText("not a regular file");
    if (!(st.st_mode & S_IWUSR) || ::access(kFileName, W_OK) != 0)
        return GameText("read-only, not replaced");
    return nullptr;
}

// Creates a temporary file beside the high-score file under a name nobody
// has used; its name in name.
int CreateTemp(char (&name)[64]) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < kTempTries; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::snprintf(name, sizeof name, "%s.%ld-%lx-%u.tmp", kFileName,
                      static_cast<long>(::getpid()), static_cast<unsigned long>(now.tv_nsec),
                      counter++);
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void SyncDirectory() {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename is done; a directory that cannot sync keeps it
    ::close(fd);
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
    char digits[16];
    const int len = std::snprintf(digits, sizeof digits, "%d", value);
    if (const char* keep = KeepReason()) {
        SaveFailed(keep);
        return;
    }
    char temp[64];
    const int fd = CreateTemp(temp);
    if (fd < 0) {
        SaveFailed(std::strerror(errno));
        return;
    }
    errno = 0;
    bool ok = ::write(fd, digits, static_cast<size_t>(len)) == len && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp, kFileName) == 0;
    if (!ok) {
        const int error = errno;
        ::unlink(temp);
        SaveFailed(error ? std::strerror(error) : GameText("the disk is full"));
        return;
    }
    SyncDirectory();
}

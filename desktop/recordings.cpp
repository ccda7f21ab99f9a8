#include "game/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/controller_sdl.h"
#include "desktop/e2e_names.h"
#include "desktop/options.h"
#include "desktop/playback_sdlmixer.h"
#include "desktop/recordings.h"
#include "desktop/settings.h"
#include "desktop/strings.h"
#include "desktop/system_desktop.h"
#include "desktop/window_gtk.h"
#include "game/game.h"
#include "game/recording.h"
#include "input/button_script.h"
#include "platform/display.h"
#include "platform/playback.h"
#include "platform/system.h"
#include "posix/file_read.h"
#include "posix/file_save.h"
#include "world/state_hash.h"
#include "world/world.h"

#ifndef TORVALUNE_VERSION
#define TORVALUNE_VERSION "unknown"
#endif

namespace {

// In the working directory, beside high_score.txt.
constexpr char kDir[] = "recordings";
// Lacks the prefix that IsGameName asks for, so pruning neither counts nor deletes it.
constexpr char kBestName[] = "best.tvr";
constexpr char kGamePrefix[] = "game-";
constexpr char kSuffix[] = ".tvr";
constexpr int kKeptGames = 20;
// Joined by the compiler from adjacent literals, so TORVALUNE_VERSION has to be a quoted string.
constexpr char kProgram[] = "torvalune " TORVALUNE_VERSION;
// Far beyond the longest run the recorder keeps (a million lines).
constexpr uint64_t kMaxRecordingBytes = uint64_t{256} << 20;

}  // namespace
int64_t g_ticks = 0;  // ticks of the run so far; kept for the tests (desktop/e2e_names.h)
namespace {
bool g_bRecording = false;

// Watching: the recording and where it stands.
bool g_bWatching = false;
RecordingInfo g_watchInfo;
std::vector<ScriptStep> g_watchSteps;
ScriptCursor g_watchCursor;
int64_t g_watchEnd = 0;
// The earlier games of the watched run, gone through unseen in slices of a
// frame's time, so that the window answers (Esc at once) meanwhile.
bool g_bSkipping = false;
uint32_t g_skipBegan = 0;
}  // namespace
int g_skipShown = -1;  // kept for the tests (desktop/e2e_names.h)
namespace {
constexpr uint32_t kSkipSliceMs = kTickMs;
constexpr uint32_t kSkipQuietMs = 500;  // shorter goes without a word
// A game that starts more than a day of play (14 ms ticks) into its run is
// none a recorder wrote; going through that would take hours.
constexpr int64_t kMaxGameStart = int64_t{24 * 3600 * 1000} / 14;

// For the tests: TORVALUNE_LOG_GAMES logs every game's end,
// TORVALUNE_LOG_PICTURES=T1,T2,... the shown picture's hash after those ticks.
bool g_bLogGames = false;
constexpr int kMaxLoggedTicks = 64;
int64_t g_loggedTicks[kMaxLoggedTicks];
int g_loggedTickCount = 0;

void Log(const char* format, auto... values) {
    // A line without values is no format (and -Wformat-security says so).
    if constexpr (sizeof...(values) == 0) {
        DebugOutput(format);
    } else {
        char line[512];
        std::snprintf(line, sizeof line, format, values...);
        DebugOutput(line);
    }
}

// Reads the list up to the first thing that is no number: "5,12,x" gives 5 and 12, then strtoll
// consumes nothing at x and the loop ends. Requests beyond kMaxLoggedTicks are ignored.
void ReadLogRequests() {
    g_bLogGames = std::getenv("TORVALUNE_LOG_GAMES") != nullptr;
    const char* list = std::getenv("TORVALUNE_LOG_PICTURES");
    for (const char* p = list; p && *p && g_loggedTickCount < kMaxLoggedTicks;) {
        char* end = nullptr;
        const long long t = std::strtoll(p, &end, 10);
        if (end == p) break;
        g_loggedTicks[g_loggedTickCount++] = t;
        p = *end == ',' ? end + 1 : end;
    }
}

void Tick() {
    BeginAudioTick();
    GameTick();
    ++g_ticks;
    for (int i = 0; i < g_loggedTickCount; ++i)
        if (g_loggedTicks[i] == g_ticks)
            Log("torvalune: tick %lld: picture %08x", static_cast<long long>(g_ticks),
                PresentedPictureHash());
}

// --- Saving ----------------------------------------------------------------

bool WriteAll(void* context, const char* data, size_t size) {
    return WriteAllBytes(*static_cast<int*>(context), data, size);
}

// Writes the game to name in the directory the way the high score is saved;
// without replace, only to a name not yet taken (*taken when it was). Null
// when saved, else why not.
const char* SaveGameFile(int dirFd, const char* name, bool replace, const RecordedGame& game,
                         const char* date, bool* taken = nullptr) {
    struct Content {
        const RecordedGame& game;
        const char* date;
    } content{game, date};
    // The lambda captures nothing, so the game and date reach it through context; the descriptor
    // in turn goes by address to WriteAll, which reads it back as an int.
    const FileContentWriter write = [](void* context, int fd) {
        const Content& c = *static_cast<const Content*>(context);
        return WriteRecording(c.game, c.date, kProgram, WriteAll, &fd);
    };
    return SaveFileSafely(dirFd, name, replace, write, &content, taken);
}

constexpr int kMaxSameSecond = 99;  // game-STAMP.tvr, then -2 to -99

// The recorded time and number of a name KeepInRecordings gives,
// "game-YYYYMMDD-HHMMSS.tvr" or "game-YYYYMMDD-HHMMSS-N.tvr", as one key
// that orders the games as they were kept; 0 for any other name (the
// player's own files, which are never pruned). length: of name, which need
// not end there.
uint64_t GameNameKey(const char* name, size_t length) {
    constexpr size_t kPrefix = sizeof kGamePrefix - 1, kStamp = 15, kTail = sizeof kSuffix - 1;
    if (length < kPrefix + kStamp + kTail || std::strncmp(name, kGamePrefix, kPrefix) != 0 ||
        std::strncmp(name + length - kTail, kSuffix, kTail) != 0)
        return 0;
    uint64_t key = 0;
    const char* p = name + kPrefix;
    for (size_t i = 0; i < kStamp; ++i) {
        if (i == 8) {
            if (p[i] != '-') return 0;
            continue;
        }
        if (p[i] < '0' || p[i] > '9') return 0;
        key = key * 10 + static_cast<uint64_t>(p[i] - '0');
    }
    // The number of a second's later games, without a leading zero.
    const char* number = p + kStamp;
    const size_t digits = static_cast<size_t>(name + length - kTail - number);
    int n = 1;
    if (digits > 0) {
        if (digits < 2 || digits > 3 || number[0] != '-' || number[1] < '1' || number[1] > '9')
            return 0;
        n = number[1] - '0';
        if (digits == 3) {
            if (number[2] < '0' || number[2] > '9') return 0;
            n = n * 10 + (number[2] - '0');
        }
        if (n < 2) return 0;
    }
    return key * 100 + static_cast<uint64_t>(n);
}

bool IsKeptRecording(const char* target, size_t length, const void*) {
    return GameNameKey(target, length) != 0 ||
           (length == sizeof kBestName - 1 && std::strncmp(target, kBestName, length) == 0);
}

// Deletes the games kept longest ago by the times their names record until
// kKeptGames are left; never newest, the game just kept, whatever the clock
// said when the others were kept. Reads the directory with a fixed buffer.
void PruneGames(int dirFd, const char* newest) {
    const uint64_t newestKey = newest ? GameNameKey(newest, std::strlen(newest)) : 0;
    for (;;) {
        int count = 0;
        char oldest[256] = "";
        uint64_t oldestKey = UINT64_MAX;
        alignas(8) char buffer[8192];
        ::lseek(dirFd, 0, SEEK_SET);
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
                at += e->d_reclen;
                const uint64_t key = GameNameKey(e->d_name, std::strlen(e->d_name));
                if (key == 0 || std::strlen(e->d_name) >= sizeof oldest) continue;
                struct stat st;
                if (e->d_type != DT_REG &&
                    (e->d_type != DT_UNKNOWN ||
                     ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                     !S_ISREG(st.st_mode)))
                    continue;
                ++count;
                if (key != newestKey && key < oldestKey) {
                    oldestKey = key;
                    std::strcpy(oldest, e->d_name);
                }
            }
        }
        if (count <= kKeptGames || !oldest[0] || ::unlinkat(dirFd, oldest, 0) != 0) return;
    }
}

void ReportSaveFailure(const char* dir, const char* name, const char* reason) {
    char path[4096 + 256];
    std::snprintf(path, sizeof path, "%s/%s", dir, name);
    ReportFailure(GameText("cannot write the recording"), path, reason);
}

// recordings/game-YYYYMMDD-HHMMSS.tvr (UTC), the oldest pruned, and
// best.tvr when the game raised the high score.
void KeepInRecordings(const RecordedGame& game, const char* date, const std::tm& utc) {
    if (::mkdir(kDir, 0700) != 0 && errno != EEXIST) {
        ReportSaveFailure(".", kDir, SaveErrorReason(errno));
        return;
    }
    // A link in its place is not followed, as the launcher refuses one as
    // the data directory: it could lead the game to write anywhere.
    const int dirFd = ::open(kDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) {
        const int error = errno;
        struct stat st;
        const bool link = ::lstat(kDir, &st) == 0 && S_ISLNK(st.st_mode);
        ReportSaveFailure(
            ".", kDir, link ? GameText("a symbolic link, not followed") : SaveErrorReason(error));
        return;
    }
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    char name[64];
    const char* failed = nullptr;
    bool taken = true;
    for (int i = 1; i <= kMaxSameSecond && taken; ++i) {
        if (i == 1)
            std::snprintf(name, sizeof name, "%s%s%s", kGamePrefix, stamp, kSuffix);
        else
            std::snprintf(name, sizeof name, "%s%s-%d%s", kGamePrefix, stamp, i, kSuffix);
        taken = false;
        failed = SaveGameFile(dirFd, name, false, game, date, &taken);
    }
    if (failed) ReportSaveFailure(kDir, name, failed);
    PruneGames(dirFd, failed ? nullptr : name);
    RemoveStaleTemps(dirFd, IsKeptRecording, nullptr);
    if (game.newHighScore)
        if (const char* why = SaveGameFile(dirFd, kBestName, true, game, date))
            ReportSaveFailure(kDir, kBestName, why);
    ::close(dirFd);
}

// --record FILE: replaced by every game of the run.
void KeepAtChosenPath(const RecordedGame& game, const char* date) {
    // Splits the path for SaveGameFile, which wants an open directory and a bare name: "out/a.tvr"
    // gives "out" and "a.tvr", "a.tvr" gives ".", and "/a.tvr" gives "/".
    const char* path = g_options.recordPath;
    char dir[4096];
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (!slash) {
        std::strcpy(dir, ".");
    } else if (slash == path) {
        std::strcpy(dir, "/");
    } else {
        const size_t n = static_cast<size_t>(slash - path);
        if (n >= sizeof dir) return ReportSaveFailure(".", path, SaveErrorReason(ENAMETOOLONG));
        std::memcpy(dir, path, n);
        dir[n] = '\0';
    }
    // A path ending in a slash names a directory and leaves no file name to write.
    if (!*name) return ReportSaveFailure(dir, name, SaveErrorReason(EISDIR));
    const int dirFd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return ReportSaveFailure(dir, name, SaveErrorReason(errno));
    if (const char* why = SaveGameFile(dirFd, name, true, game, date))
        ReportSaveFailure(dir, name, why);
    ::close(dirFd);
}

void KeepGame(const RecordedGame& game) {
    // The clock is read once, so the file's name and the date written inside it agree.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
    if (!g_options.noRecord) KeepInRecordings(game, date, utc);
    if (g_options.recordPath) KeepAtChosenPath(game, date);
    if (g_bLogGames)
        Log("torvalune: game ended at tick %lld: score %d, hash %08x",
            static_cast<long long>(game.ticks), game.score, game.hash);
}

// --- Watching --------------------------------------------------------------

void EndSkipping() {
    g_bSkipping = false;
    SkipSleeps(false);
    SetShellNotice(nullptr);
    if (!g_settings.mute) UnmuteAudio();
    HoldPresent(false);
}

// One slice of the unseen ticks, with the share done shown once it takes
// more than a moment.
void SkipSlice() {
    MuteAudio();  // again: coming back to the window unmutes
    const int64_t to = std::min(g_watchInfo.gameStart - 1, g_watchEnd);
    const uint32_t began = ClockMs();
    while (g_ticks < to && ClockMs() - began < kSkipSliceMs) Tick();
    if (g_ticks >= to) return EndSkipping();
    const int percent = static_cast<int>(g_ticks * 100 / to);
    if (ClockMs() - g_skipBegan >= kSkipQuietMs && percent != g_skipShown) {
        g_skipShown = percent;
        char text[128];
        std::snprintf(text, sizeof text, GameText(kTextSkipping), percent);
        SetShellNotice(text);
    }
}

void FinishWatching() {
    char why[80];
    // A replay that went differently is only logged, whether or not game logging is on.
    if (!RecordingMatches(g_watchInfo, g_ticks, g_game.score, WorldHash(), why, sizeof why))
        Log("torvalune: %s: the recording diverges at tick %lld: %s", g_options.watchPath,
            static_cast<long long>(g_ticks), why);
    if (g_bLogGames)
        Log("torvalune: the recording ends at tick %lld", static_cast<long long>(g_ticks));
}

}  // namespace

bool LoadWatchedRecording(const char* path) {
    uint8_t* data = nullptr;
    const FileRead r = ReadWholeFile(path, kMaxRecordingBytes, &data);
    if (r.error != FileError::None) {
        ReportFileError(GameText("cannot watch the recording"), path, r);
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), r.size);
    std::string error;
    const bool read = ParseRecording(text, g_watchInfo, g_watchSteps, error);
    std::free(data);
    if (!read) {
        ReportFailure(GameText("cannot watch the recording"), path, error.c_str());
        return false;
    }
    if (g_watchInfo.gameStart > kMaxGameStart) {
        ReportFailure(GameText("cannot watch the recording"), path,
                      GameText("its game starts more than a day of play into the run"));
        return false;
    }
    g_bWatching = true;
    g_watchEnd = ScriptLength(g_watchSteps);
    return true;
}

uint32_t RunSeed() {
    // Playback needs the recorded seed to repeat the same run.
    return g_bWatching ? g_watchInfo.seed : static_cast<uint32_t>(std::time(nullptr));
}

void BeginRun(uint32_t seed) {
    ReadLogRequests();
    if (!g_bWatching) {
        g_bRecording = !g_options.noRecord || g_options.recordPath;
        if (g_bRecording) RecorderBegin(seed);
        return;
    }
    UseRecordedHighScore(true, g_watchInfo.highScore);
    g_watchCursor = ScriptCursor{g_watchSteps};
    g_pWatchedScript = &g_watchCursor;
    // The run's earlier games, unseen and unheard, without the game's
    // pauses: the frame loop runs them (RunTicks).
    if (g_watchInfo.gameStart <= 1) return;
    g_bSkipping = true;
    g_skipBegan = ClockMs();
    SkipSleeps(true);
    HoldPresent(true);
    MuteAudio();
}

void RunTicks() {
    if (g_bWatching) {
        if (g_bSkipping) {
            SkipSlice();
            if (g_ticks == g_watchEnd) FinishWatching();
            return;
        }
        // At the end the last picture stays.
        if (g_ticks == g_watchEnd) return;
        for (int i = 0; i < g_options.speed && g_ticks < g_watchEnd; ++i) Tick();
        if (g_ticks == g_watchEnd) FinishWatching();
        return;
    }
    Tick();
    if (!g_bRecording) return;
    if (RecorderTick()) KeepGame(LastRecordedGame());
    static bool s_bFullNoted = false;
    if (RecorderFull() && !s_bFullNoted) {
        s_bFullNoted = true;
        Log("torvalune: the run is too long to record; later games are not kept");
    }
}

void EndRun() {
    // While watching, g_bRecording stays false, so a replay is never saved again as a new game.
    if (g_bRecording && RecorderEndRun()) KeepGame(LastRecordedGame());
}

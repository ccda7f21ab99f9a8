// torvalune-replay: runs the real game core on the headless seams from a
// seed and a button script, and writes per-tick hashes, world dumps, sound
// requests and frames. Same seed and script, same output, on any machine.
//
// torvalune-replay [--seed N] [--input FILE] [--ticks N] [--hashes FILE]
//                  [--dump FILE --dump-at LIST] [--sounds FILE]
//                  [--frames DIR --frame-at LIST] [--frame-hashes FILE]
//                  [--workdir DIR] [--verify FILE]
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/recording.h"
#include "headless/display_headless.h"
#include "headless/input_headless.h"
#include "headless/playback_headless.h"
#include "headless/system_headless.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/playback.h"
#include "posix/file_read.h"
#include "tools/replay/replay_output.h"
#include "video/catalogue.h"
#include "world/random.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

// The run's own temporary working directory, removed however the tool ends.
fs::path g_tempDir;

// Runs through atexit and once more at the end of main. Clearing the path makes the second run do
// nothing, and an empty path, as under --workdir, means there is nothing to remove. Errors go into
// ec and are dropped, since the tool is ending anyway.
void RemoveTempDir() {
    std::error_code ec;
    if (!g_tempDir.empty()) fs::remove_all(g_tempDir, ec);
    g_tempDir.clear();
}

// The same for a signal that ends the tool, with async-signal-safe calls
// only: the directory holds the run's plain files (the high score and its
// temporary files), never a directory.
char g_tempPath[4096];
// MakeTempDir both blocks and handles exactly this set, so a signal added here gets both.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

void RemoveTempDirOnSignal(int signal) {
    // If the open fails, fd is -1, the loop is skipped and only the rmdir is tried.
    const int fd = ::open(g_tempPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Entries removed while the directory is read may hide others: read it
    // again until it is empty.
    for (bool removed = fd >= 0; removed;) {
        // Set again only by an unlink that worked, so an entry that cannot be removed ends the
        // loop instead of spinning it.
        removed = false;
        ::lseek(fd, 0, SEEK_SET);
        // The kernel writes dirent64 records straight into this buffer and they are read in place,
        // hence the alignment.
        alignas(8) char buffer[4096];
        long n;
        // The raw system call stands in for opendir and readdir, which may allocate memory and so
        // cannot be used in a signal handler. It returns 0 at the end of the directory and a
        // negative value on error; both stop the reading.
        while ((n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0)
            for (long at = 0; at < n;) {
                const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
                // Records vary in length, so the step comes from the record itself. It is taken
                // before the continue below, which would otherwise loop on the same entry.
                at += e->d_reclen;
                const char* name = e->d_name;
                // Skips "." and ".." but not other names that begin with a dot, such as ".x".
                if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
                if (::unlinkat(fd, name, 0) == 0) removed = true;
            }
    }
    if (fd >= 0) ::close(fd);
    ::rmdir(g_tempPath);
    // With the default action restored, the raised signal ends the process, so the parent sees a
    // death by that signal and not an ordinary exit.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Makes the temporary directory with the handlers in place before a signal
// could leave it behind.
bool MakeTempDir(std::string& templ) {
    // A signal arriving between mkdtemp and the copy into g_tempPath would find no path to remove.
    // While blocked it stays pending, and is delivered when the old mask returns, with path and
    // handlers ready.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (const int s : kEndingSignals) sigaddset(&ending, s);
    sigprocmask(SIG_BLOCK, &ending, &before);
    // Set beforehand for the case where the size test fails and mkdtemp is never called: the
    // caller prints errno. A failing mkdtemp puts its own reason there.
    errno = ENAMETOOLONG;
    // The strict comparison leaves room for the terminating zero. mkdtemp replaces the X's inside
    // templ, so the caller gets the real name back through the reference.
    const bool made = templ.size() < sizeof g_tempPath && mkdtemp(templ.data());
    if (made) {
        std::memcpy(g_tempPath, templ.c_str(), templ.size() + 1);
        for (const int s : kEndingSignals) std::signal(s, RemoveTempDirOnSignal);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return made;
}

// Leaves with status 2, while main returns 1 for a run that fails later. std::exit runs the atexit
// handlers, so the temporary directory goes even when this is called after it was made.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "torvalune-replay: %s\n", what.c_str());
    std::exit(2);
}

// Decimal digits only (no sign, no space), of at most limit: a number too
// large for any integer is refused, never wrapped.
bool ParseUnsigned(const char* text, uint64_t limit, uint64_t& out) {
    const char* end = text + std::strlen(text);
    if (text == end || *text < '0' || *text > '9') return false;
    uint64_t v = 0;
    const auto [at, ec] = std::from_chars(text, end, v);
    // "12a" stops short of end and fails, and a number beyond 64 bits sets ec. On failure out
    // keeps its old value.
    if (ec != std::errc{} || at != end || v > limit) return false;
    out = v;
    return true;
}

// "1,50,100-120": a set of tick ranges.
struct TickList {
    std::vector<std::pair<int64_t, int64_t>> ranges;
    // Both ends count: 100-120 holds 100 and 120. Ranges may overlap and stand in any order, since
    // each is tried in turn.
    bool Contains(int64_t t) const {
        for (const auto& [a, b] : ranges)
            if (t >= a && t <= b) return true;
        return false;
    }
};

TickList ParseTickList(const char* option, const std::string& text) {
    TickList list;
    std::stringstream ss(text);
    std::string item;
    // Does not return, because Fail exits; the code after each call relies on that.
    auto bad = [&](const std::string& why) {
        Fail(std::string(option) + ": \"" + text + "\": " + why);
    };
    if (text.empty()) bad("empty list");
    while (std::getline(ss, item, ',')) {
        const size_t dash = item.find('-');
        uint64_t a = 0, b = 0;
        // Without a dash, substr takes the whole item and the range is one tick: "50" becomes 50
        // to 50. "100-120" splits into 100 and 120, while "1-2-3" leaves "2-3" as the last part
        // and is refused.
        const std::string first = item.substr(0, dash);
        const std::string last = dash == std::string::npos ? first : item.substr(dash + 1);
        // Tick 0 is refused because the run counts from 1. An empty item, as in "1,,5", fails here
        // too, having no digit. The limit keeps the casts below within int64_t.
        if (!ParseUnsigned(first.c_str(), INT64_MAX / 2, a) ||
            !ParseUnsigned(last.c_str(), INT64_MAX / 2, b) || a == 0)
            bad("\"" + item + "\" is not a tick or a range of ticks");
        if (b < a) bad("range \"" + item + "\" runs backwards");
        list.ranges.emplace_back(static_cast<int64_t>(a), static_cast<int64_t>(b));
    }
    // getline yields no empty item after a final comma, so the loop alone would let "1,50," pass.
    if (!text.empty() && text.back() == ',') bad("trailing comma");
    return list;
}

// Scripts and recordings: regular files only (a FIFO would wait for a
// writer, a directory would read as an empty script).
constexpr uint64_t kMaxInputBytes = 1ull << 30;

// Returns the whole file or ends the tool. The reader hands over a buffer that is freed here after
// the copy; the length comes from r.size, so zero bytes in the file are kept.
std::string ReadFileOrFail(const std::string& path) {
    uint8_t* bytes = nullptr;
    const FileRead r = ReadWholeFile(path.c_str(), kMaxInputBytes, &bytes);
    if (r.error != FileError::None) {
        char reason[128];
        Fail(path + ": cannot read: " + FileErrorReason(r, reason, sizeof reason));
    }
    std::string text(reinterpret_cast<const char*>(bytes), r.size);
    std::free(bytes);
    return text;
}

// Empties an existing file. Main opens its outputs before it changes directory, so relative paths
// mean the caller's directory.
std::FILE* OpenOutput(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) Fail(path + ": cannot write: " + std::strerror(errno));
    return f;
}

// An empty string means the option was not given, and ticks of -1 means the length comes from the
// script. The seed needs its own flag, since an explicit --seed 1 looks like the default but must
// still override a recording's seed.
struct Options {
    uint32_t seed = 1;
    bool seedGiven = false;
    std::string verify;
    std::string input, hashes, dump, sounds, frames, frameHashes, workdir;
    std::string dumpAt, frameAt;
    int64_t ticks = -1;
};

constexpr char kUsage[] =
    "usage: torvalune-replay [--seed N] [--input FILE] [--ticks N] [--hashes FILE]\n"
    "                        [--dump FILE --dump-at LIST] [--sounds FILE]\n"
    "                        [--frames DIR --frame-at LIST] [--frame-hashes FILE]\n"
    "                        [--workdir DIR] [--verify FILE]\n"
    "Runs the game from a seed and a button script (or a recording) and writes\n"
    "what it asks for; --verify FILE replays a recording against its footer.\n"
    "LIST is ticks and ranges of ticks: 1,50,100-120.\n";

// Checks each value as it is read, and the combinations only after the loop, so options may come
// in any order. A repeated option keeps its last value.
Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        // Advances the loop's own i, so the value is not taken for an option on the next pass.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(arg + ": missing value");
            return argv[++i];
        };
        uint64_t n = 0;
        if (arg == "--seed") {
            const std::string v = value();
            if (!ParseUnsigned(v.c_str(), UINT32_MAX, n))
                Fail("--seed: \"" + v + "\" is not a number 0..4294967295");
            o.seed = static_cast<uint32_t>(n);
            o.seedGiven = true;
        } else if (arg == "--ticks") {
            const std::string v = value();
            if (!ParseUnsigned(v.c_str(), INT64_MAX / 2, n) || n == 0)
                Fail("--ticks: \"" + v + "\" is not a positive integer");
            o.ticks = static_cast<int64_t>(n);
        } else if (arg == "--input") {
            o.input = value();
        } else if (arg == "--hashes") {
            o.hashes = value();
        } else if (arg == "--dump") {
            o.dump = value();
        } else if (arg == "--dump-at") {
            o.dumpAt = value();
        } else if (arg == "--sounds") {
            o.sounds = value();
        } else if (arg == "--frames") {
            o.frames = value();
        } else if (arg == "--frame-at") {
            o.frameAt = value();
        } else if (arg == "--frame-hashes") {
            o.frameHashes = value();
        } else if (arg == "--workdir") {
            o.workdir = value();
        } else if (arg == "--verify") {
            o.verify = value();
        } else {
            Fail("unknown argument \"" + arg + "\"");
        }
    }
    if (o.dump.empty() != o.dumpAt.empty()) Fail("--dump and --dump-at go together");
    if (o.frames.empty() != o.frameAt.empty()) Fail("--frames and --frame-at go together");
    if (!o.frames.empty() && !kWritesPng)
        Fail("--frames: this build writes no PNG (built without libpng)");
    if (!o.verify.empty() && !o.input.empty()) Fail("--verify and --input are one or the other");
    if (!o.verify.empty() && o.ticks >= 0) Fail("--verify runs the recording's ticks: no --ticks");
    return o;
}

}  // namespace

// Reads and parses the input, opens the outputs, enters the working directory, starts the game and
// then ticks it. Bad options and inputs are thus refused before any output file is emptied.
// Returns 0 on success and 1 for a failed start, a failed write or a recording that does not
// match.
int main(int argc, char** argv) {
    const Options opt = ParseOptions(argc, argv);

    // A recording carries the seed and the high score its run began with.
    std::vector<ScriptStep> script;
    const std::string& input = opt.verify.empty() ? opt.input : opt.verify;
    RecordingInfo recording{};
    bool isRecording = false;
    if (!input.empty()) {
        const std::string text = ReadFileOrFail(input);
        std::string error;
        // Under --verify the file must parse as a recording, so a plain button script is an error
        // there and not silently replayed.
        isRecording = !opt.verify.empty() || LooksLikeRecording(text);
        if (isRecording ? !ParseRecording(text, recording, script, error)
                        : !ParseButtonScript(text, script, error))
            Fail(input + ": " + error);
    }
    // An explicit --seed sets aside both the recorded seed and the recorded high score, leaving
    // only the recording's buttons.
    const bool fromHeader = isRecording && !opt.seedGiven;
    if (fromHeader) UseRecordedHighScore(true, recording.highScore);
    const TickList dumpAt =
        opt.dumpAt.empty() ? TickList{} : ParseTickList("--dump-at", opt.dumpAt);
    const TickList frameAt =
        opt.frameAt.empty() ? TickList{} : ParseTickList("--frame-at", opt.frameAt);
    int64_t ticks = opt.ticks;
    // An empty script still runs one tick.
    if (ticks < 0) ticks = std::max<int64_t>(1, ScriptLength(script));

    std::error_code ec;
    fs::path framesDir;
    if (!opt.frames.empty()) {
        // Made absolute now, because the chdir below would change what a relative path means.
        framesDir = fs::absolute(opt.frames, ec);
        if (ec || !fs::is_directory(framesDir)) Fail(opt.frames + ": not a directory");
    }
    std::FILE* hashes = opt.hashes.empty() ? nullptr : OpenOutput(opt.hashes);
    std::FILE* dump = opt.dump.empty() ? nullptr : OpenOutput(opt.dump);
    std::FILE* sounds = opt.sounds.empty() ? nullptr : OpenOutput(opt.sounds);
    std::FILE* frameHashes = opt.frameHashes.empty() ? nullptr : OpenOutput(opt.frameHashes);

    // The run happens in its working directory, where the high score lives.
    if (!opt.workdir.empty()) {
        if (chdir(opt.workdir.c_str()) != 0)
            Fail(opt.workdir + ": cannot enter: " + std::strerror(errno));
    } else {
        // A relative TMPDIR is passed over for /tmp: the directory is removed by path after the
        // chdir, when a relative path would no longer lead to it.
        const char* tmp = std::getenv("TMPDIR");
        std::string templ =
            std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/torvalune-replay-XXXXXX";
        if (!MakeTempDir(templ))
            Fail(std::string("cannot make a temporary directory: ") + std::strerror(errno));
        // Recorded and registered before the chdir, so that a failure there still removes the
        // directory.
        g_tempDir = templ;
        std::atexit(RemoveTempDir);
        if (chdir(templ.c_str()) != 0) Fail(templ + ": cannot enter");
    }

    // Start-up in the game's order; the seed goes where the game seeds.
    InitAudio();
    InitInput();
    if (!InitVideo()) {
        std::fprintf(stderr, "torvalune-replay: the sprite sheet could not be loaded\n");
        return 1;
    }
    Srand(fromHeader ? recording.seed : opt.seed);
    DefineAssets();
    SetInputScript(script);
    // Drops whatever start-up may have requested, so the first tick lists only its own sounds.
    ClearSoundRequests();

    // Everything written for t shows the state after tick t, so there is no line for the state
    // before the first tick.
    for (int64_t t = 1; t <= ticks; ++t) {
        GameTick();
        if (hashes) std::fprintf(hashes, "%lld %08x\n", static_cast<long long>(t), WorldHash());
        if (frameHashes)
            std::fprintf(frameHashes, "%lld %08x\n", static_cast<long long>(t), FrameHash());
        if (sounds)
            for (const SoundRequest& r : SoundRequests())
                std::fprintf(sounds, "%lld %s %d\n", static_cast<long long>(t),
                             r.play ? "play" : "stop", r.slot);
        // Done with or without --sounds; otherwise a request would be listed again on the next
        // tick.
        ClearSoundRequests();
        if (dump && dumpAt.Contains(t)) WriteDumpLine(dump, t);
        if (!framesDir.empty() && frameAt.Contains(t)) {
            const std::string path = (framesDir / ("frame-" + std::to_string(t) + ".png")).string();
            if (!WriteFramePng(path.c_str())) {
                std::fprintf(stderr, "torvalune-replay: %s: cannot write\n", path.c_str());
                return 1;
            }
        }
    }

    // Read before the release calls, so that they cannot affect the values compared below.
    const int32_t score = g_game.score;
    const uint32_t hash = WorldHash();
    ReleaseVideo();
    ReleaseInput();
    ReleaseAudio();
    int status = 0;
    // Buffered output may reach the disk only at fclose, so a full disk can first show up here.
    // The loop goes on after a failure, so the remaining files are closed too.
    for (std::FILE* f : {hashes, dump, sounds, frameHashes})
        if (f && std::fclose(f) != 0) status = 1;
    RemoveTempDir();
    if (status) std::fprintf(stderr, "torvalune-replay: writing the output failed\n");
    if (!opt.verify.empty()) {
        std::printf("score %d, ticks %lld, hash %08x: ", score, static_cast<long long>(ticks),
                    hash);
        char why[80];
        // On a mismatch, why holds the text to print. A match leaves status alone, so an earlier
        // write failure still makes the tool return 1.
        const bool same = RecordingMatches(recording, ticks, score, hash, why, sizeof why);
        std::printf("%s\n", same ? "verified" : why);
        if (!same) status = 1;
    }
    return status;
}

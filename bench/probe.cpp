// torvalune-probe: the desktop program exactly as shipped, with the frame
// loop's probe hook (desktop/frame_probe.h) set before main runs, so that
// every tick, present, paint, conversion and pause is timed from inside.
//
// TORVALUNE_PROBE_LOG=FILE   where the events go (nothing is logged without it)
// TORVALUNE_PROBE_EXEC_NS=N  CLOCK_MONOTONIC at exec, set by torvalune-launch
//
// Log lines, times in ns of CLOCK_MONOTONIC:
//   X exec_ns            once, when given
//   T start dur scene changed
//                        a GameTick; scene is the scene it ran, changed 1
//                        when it changed the picture
//   P start dur inTick   a PresentFrame (inTick 1: the one at the end of GameTick)
//   D start dur convert factor
//                        a paint of the picture area (the window's draw
//                        handler); convert: the conversion inside it (0: none)
//   S start dur ms       a pause of ms milliseconds
//   H time               a present skipped: the compositor held every buffer
//   F time loaded        the first paint of a title frame; loaded = sound slots
//                        with their file loaded at that moment
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "audio/sound.h"
#include "desktop/frame_probe.h"
#include "video/video.h"
#include "world/world.h"

namespace {

int g_fd = -1;
char g_buf[1 << 16];
size_t g_used = 0;
bool g_inTick = false;
bool g_titleDrawn = false;  // a title frame is in the back buffer
bool g_titleShown = false;
int64_t g_tickStart = 0, g_presentStart = 0, g_paintStart = 0, g_convertStart = 0, g_pauseStart = 0;
int64_t g_convertNs = 0;
int32_t g_convertFactor = 0;
uint64_t g_versionBefore = 0;

int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Flush() {
    if (g_fd < 0) return;
    size_t done = 0;
    while (done < g_used) {
        const ssize_t n = write(g_fd, g_buf + done, g_used - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    g_used = 0;
}

void Line(const char* format, auto... args) {
    if (g_fd < 0) return;
    if (g_used + 128 > sizeof g_buf) Flush();
    const int n = std::snprintf(g_buf + g_used, sizeof g_buf - g_used, format, args...);
    if (n > 0) g_used += size_t(n);
}

int LoadedSounds() {
    int n = 0;
    for (int slot = 0; slot < kSoundSlots; ++slot)
        if (SoundSlot* s = SoundAt(slot); s && s->segment) ++n;
    return n;
}

void Hook(ProbePoint point, int32_t value) {
    const int64_t now = Now();
    switch (point) {
        case ProbePoint::TickBegin:
            g_tickStart = now;
            g_inTick = true;
            g_versionBefore = g_pictureVersion;
            break;
        case ProbePoint::TickEnd:
            g_inTick = false;
            Line("T %lld %lld %d %d\n", (long long)g_tickStart, (long long)(now - g_tickStart),
                 value, g_pictureVersion != g_versionBefore ? 1 : 0);
            if (value == Title) g_titleDrawn = true;
            break;
        case ProbePoint::PresentBegin: g_presentStart = now; break;
        case ProbePoint::PresentEnd:
            Line("P %lld %lld %d\n", (long long)g_presentStart, (long long)(now - g_presentStart),
                 g_inTick ? 1 : 0);
            break;
        case ProbePoint::PaintBegin:
            g_paintStart = g_convertStart = now;
            g_convertNs = 0;
            g_convertFactor = 0;
            break;
        case ProbePoint::Converted:
            g_convertNs = now - g_convertStart;
            g_convertFactor = value;
            break;
        case ProbePoint::PaintEnd:
            Line("D %lld %lld %lld %d\n", (long long)g_paintStart, (long long)(now - g_paintStart),
                 (long long)g_convertNs, g_convertFactor);
            if (g_titleDrawn && !g_titleShown) {
                g_titleShown = true;
                Line("F %lld %d\n", (long long)now, LoadedSounds());
                Flush();
            }
            // About once a second at the game's pace; a write is a few microseconds.
            if (g_used > sizeof g_buf / 2) Flush();
            break;
        case ProbePoint::PresentSkipped: Line("H %lld\n", (long long)now); break;
        case ProbePoint::PauseBegin: g_pauseStart = now; break;
        case ProbePoint::PauseEnd:
            Line("S %lld %lld %d\n", (long long)g_pauseStart, (long long)(now - g_pauseStart),
                 value);
            break;
    }
}

__attribute__((constructor)) void OpenLog() {
    const char* path = std::getenv("TORVALUNE_PROBE_LOG");
    if (!path) return;
    g_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (const char* exec = std::getenv("TORVALUNE_PROBE_EXEC_NS")) Line("X %s\n", exec);
    std::atexit(Flush);
    g_probeHook = Hook;
}

}  // namespace

// torvalune-probe: the desktop program exactly as shipped, linked with
// --wrap around GameTick, PresentFrame, DrawPicture and SleepMs so that
// every tick, present, paint and pause is timed from inside. A measuring
// build only; the game itself has no such hooks.
//
// TORVALUNE_PROBE_LOG=FILE   where the events go (nothing is logged without it)
// TORVALUNE_PROBE_EXEC_NS=N  CLOCK_MONOTONIC at exec, set by torvalune-launch
//
// Log lines, times in ns of CLOCK_MONOTONIC:
//   X exec_ns            once, when given
//   T start dur scene    a GameTick; scene is the scene it ran
//   P start dur inTick   a PresentFrame (inTick 1: the one at the end of GameTick)
//   D start dur          a paint of the picture area (the window's draw handler)
//   S start dur ms       a pause of ms milliseconds
//   F time loaded        the first paint of a title frame; loaded = sound slots
//                        with their file loaded at that moment
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "audio/sound.h"
#include "game/world.h"

extern "C" {
void __real__Z8GameTickv();
void __real__Z12PresentFramev();
gboolean __real__Z11DrawPictureP10_GtkWidgetP6_cairoPv(GtkWidget*, cairo_t*, gpointer);
void __real__Z7SleepMsi(int32_t);
}

namespace {

int g_fd = -1;
char g_buf[1 << 16];
size_t g_used = 0;
bool g_inTick = false;
bool g_titleDrawn = false;  // a title frame is in the back buffer
bool g_titleShown = false;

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

__attribute__((constructor)) void OpenLog() {
    const char* path = std::getenv("TORVALUNE_PROBE_LOG");
    if (!path) return;
    g_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (const char* exec = std::getenv("TORVALUNE_PROBE_EXEC_NS")) Line("X %s\n", exec);
    std::atexit(Flush);
}

}  // namespace

extern "C" void __wrap__Z8GameTickv() {
    const int32_t scene = g_scene.scene;
    const int64_t t0 = Now();
    g_inTick = true;
    __real__Z8GameTickv();
    g_inTick = false;
    Line("T %lld %lld %d\n", (long long)t0, (long long)(Now() - t0), scene);
    if (scene == Title) g_titleDrawn = true;
}

extern "C" void __wrap__Z12PresentFramev() {
    const int64_t t0 = Now();
    __real__Z12PresentFramev();
    Line("P %lld %lld %d\n", (long long)t0, (long long)(Now() - t0), g_inTick ? 1 : 0);
}

extern "C" gboolean __wrap__Z11DrawPictureP10_GtkWidgetP6_cairoPv(GtkWidget* w, cairo_t* cr,
                                                                  gpointer data) {
    const int64_t t0 = Now();
    const gboolean r = __real__Z11DrawPictureP10_GtkWidgetP6_cairoPv(w, cr, data);
    const int64_t t1 = Now();
    Line("D %lld %lld\n", (long long)t0, (long long)(t1 - t0));
    if (g_titleDrawn && !g_titleShown) {
        g_titleShown = true;
        Line("F %lld %d\n", (long long)t1, LoadedSounds());
        Flush();
    }
    // About once a second at the game's pace; a write is a few microseconds.
    if (g_used > sizeof g_buf / 2) Flush();
    return r;
}

extern "C" void __wrap__Z7SleepMsi(int32_t ms) {
    const int64_t t0 = Now();
    __real__Z7SleepMsi(ms);
    Line("S %lld %lld %d\n", (long long)t0, (long long)(Now() - t0), ms);
}

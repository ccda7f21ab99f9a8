// Process entry of the desktop program: start-up in its fixed order, then
// the frame loop until the window is destroyed.
#include <SDL.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdint>

#include "desktop/controller_sdl.h"
#include "desktop/frame_probe.h"
#include "desktop/idle_inhibit.h"
#include "desktop/messages.h"
#include "desktop/options.h"
#include "desktop/playback_sdlmixer.h"
#include "desktop/recordings.h"
#include "desktop/settings.h"
#include "desktop/strings.h"
#include "desktop/system_desktop.h"
#include "desktop/window_gtk.h"
#include "game/game.h"
#include "game/host.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/playback.h"
#include "platform/system.h"
#include "video/catalogue.h"
#include "world/random.h"
#include "world/world.h"

ProbeHook g_probeHook = nullptr;

namespace {

uint32_t g_frameStart;

// The pause where the frame clock paints: the window's events are handled
// until its end, GTK's paint of the tick's picture among them, so that the
// paint falls inside the tick's time. Polls on a fixed set of descriptors.
void PauseHandlingEvents(int32_t ms) {
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context)) {
        SleepMs(ms);
        return;
    }
    constexpr int kMaxPolls = 64;
    static GPollFD polls[kMaxPolls];
    const gint64 end = g_get_monotonic_time() + gint64{ms} * 1000;
    while (!g_bQuitPosted) {
        const gint64 left = (end - g_get_monotonic_time()) / 1000;
        if (left <= 0) break;
        gint priority = 0;
        g_main_context_prepare(context, &priority);
        gint timeout = 0;
        gint n = g_main_context_query(context, priority, &timeout, polls, kMaxPolls);
        if (n > kMaxPolls) n = kMaxPolls;
        if (timeout < 0 || timeout > left) timeout = static_cast<gint>(left);
        g_poll(polls, static_cast<guint>(n), timeout);
        if (g_main_context_check(context, priority, polls, n)) g_main_context_dispatch(context);
    }
    g_main_context_release(context);
}

// One pass handles one batch of waiting events, or ticks; never both. The
// loop is pumped by hand, not left to g_timeout_add: a GLib timeout wakes
// late by the main loop's own slack and would drift from the pace (kTickMs),
// where this loop sleeps to the tick's end itself (SleepMs corrects its
// wake-ups).
int FrameLoop() {
    bool wasModal = false;
    for (;;) {
        if (g_bQuitPosted) return 0;
        // A menu or the about box is open: like the window system's own
        // modal loop, it holds the program until it closes.
        if (ShellIsModal()) {
            wasModal = true;
            g_main_context_iteration(nullptr, TRUE);
            continue;
        }
        // The pad's presses while it was open are not the game's.
        if (wasModal) DropControllerTaps();
        wasModal = false;
        if (g_main_context_pending(nullptr)) {
            g_main_context_iteration(nullptr, FALSE);
            continue;
        }
        g_frameStart = ClockMs();
        if (g_bActive) {
            ProbeAt(ProbePoint::TickBegin, g_scene.scene);
            RunTicks();
            ProbeAt(ProbePoint::TickEnd, g_scene.scene);
        }
        UpdateIdleInhibit();
        const int32_t wait = static_cast<int32_t>(g_frameStart - ClockMs() + kTickMs);
        if (wait >= 0 && wait <= kTickMs) {
            ProbeAt(ProbePoint::PauseBegin, wait);
            if (PaintsAtFrameClock())
                PauseHandlingEvents(wait);
            else
                SleepMs(wait);
            ProbeAt(ProbePoint::PauseEnd, wait);
        }
        PresentFrame();
    }
}

// SIGTERM (a logout, kill) and SIGHUP (the terminal gone) close the window
// as its close button does: the game under way is kept and the settings
// saved. A second one ends the program at once.
gboolean OnEndingSignal(gpointer signal) {
    std::signal(GPOINTER_TO_INT(signal), SIG_DFL);
    if (g_hWnd)
        gtk_widget_destroy(g_hWnd);
    else
        g_bQuitPosted = true;
    return G_SOURCE_REMOVE;
}

}  // namespace

// A start-up that fails ends the program with this status after its message.
constexpr int kStartFailed = 1;

int main(int argc, char** argv) {
    StartTranslations();
    gtk_disable_setlocale();  // done above, with LANGUAGE honoured everywhere
    if (const int status = ParseDesktopOptions(&argc, &argv); status >= 0) return status;
    if (g_options.watchPath && !LoadWatchedRecording(g_options.watchPath)) return 1;
    // SDL would turn SIGINT and SIGTERM into events that nobody reads: SIGINT
    // keeps ending the process, SIGTERM closes the window (below).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Silent play: SDL's audio driver that plays to nowhere, whatever the
    // environment asks for.
    if (g_options.noSound)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);

    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = gdk_get_display_arg_name();
        for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
            if (!display || !*display) display = g_getenv(name);
        const bool named = display && *display;
        ReportFailure(
            GameText("cannot open a window"), named ? display : "$DISPLAY",
            named ? GameText("the display cannot be opened") : GameText("no display is set"));
        return kStartFailed;
    }
    // The player's settings, and over them the command line; without either
    // the program starts as it always has.
    LoadSettings();
    // A scale or picture mode given on the command line is the one chosen.
    if (g_options.scale) g_settings.scale = g_options.scale;
    if (g_options.scaleMode >= 0)
        g_settings.scaleMode = static_cast<ScaleMode>(g_options.scaleMode);
    g_windowScale = g_settings.scale;
    const bool fullScreen =
        g_options.fullScreen >= 0 ? g_options.fullScreen == 1 : g_settings.fullScreen;

    RegisterProgram(kProgramName);
    if (!CreateMainWindow(kProgramName)) return kStartFailed;
    for (const int signal : {SIGTERM, SIGHUP})
        g_unix_signal_add(signal, OnEndingSignal, GINT_TO_POINTER(signal));
    if (!InitAudio()) return kStartFailed;
    if (g_settings.mute) MuteAudio();
    SetMusicVolume(g_settings.musicVolume);
    SetEffectsVolume(g_settings.effectsVolume);
    ChooseSoundfont(g_settings.soundfont.c_str());
    InitInput();
    if (!InitVideo()) return kStartFailed;
    RefreshCursor();  // the player's pointer hidden over the picture
    const uint32_t seed = RunSeed();
    Srand(seed);
    DefineAssets();
    FinishSoundLoading();
    // As the screen-mode command does.
    if (fullScreen && !ToggleScreenMode()) return kStartFailed;
    BeginRun(seed);
    const int status = FrameLoop();
    EndRun();
    return status;
}

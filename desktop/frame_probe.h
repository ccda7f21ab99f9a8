// Timing points of the running program, for the measuring build
// (bench/probe.cpp sets the hook before main runs); the game leaves it null
// and pays one untaken branch at each point.
#pragma once

#include <cstdint>

enum class ProbePoint : uint8_t {
    TickBegin,     // value: the scene about to run
    TickEnd,       // value: the scene that ran
    PresentBegin,  // PresentFrame
    PresentEnd,
    PaintBegin,  // the picture area's draw handler
    Converted,   // the back buffer converted into the shown image (inside a paint)
    PaintEnd,
    PauseBegin,  // the frame loop's pause; value: milliseconds asked for
    PauseEnd,
    PresentSkipped,  // Wayland's own surface: every buffer still held by the compositor
};

using ProbeHook = void (*)(ProbePoint point, int32_t value);
extern ProbeHook g_probeHook;

inline void ProbeAt(ProbePoint point, int32_t value = 0) {
    if (g_probeHook) [[unlikely]]
        g_probeHook(point, value);
}

// What a host must do for the core: the program around it on each platform
// (the desktop's main_gtk.cpp, the page's main_web.cpp, the replay tool).
// The seams in platform/ are what the core calls on the host; this is the
// other way round: what the host calls on the core, and in what order. Each
// host brings its own display, input and sound up and down in its own folder.
//
// Start-up, in this order:
//   1. The sound: the slot table emptied (ClearSoundTable, audio/sound.h)
//      and the device opened, so that AudioIsUp() holds; a host may also
//      run silent, with AudioIsUp() false.
//   2. The input.
//   3. The display, whose surfaces are the core's CreateVideoSurfaces
//      (video/video.h); when it fails the program ends.
//   4. Srand(seed) (world/random.h), then DefineAssets() (game/game.h); a
//      recorded run calls RecorderBegin(seed) (game/recording.h) before its
//      first tick, and a replayed recording UseRecordedHighScore first.
//
// Every tick, one each kTickMs while the game is active:
//   - GameTick() polls the buttons first (PollInput) and shows the frame
//     last (PresentFrame);
//   - a button pressed and let go between two PollInput calls counts as
//     held at the second: a tap shorter than a tick is never lost;
//   - a tick that asked to sleep (SleepMs: the round-clear wait) delays the
//     next one by as much; a host that may not block adds it to the pace;
//   - RecorderTick() right after GameTick(), with the tick's buttons still
//     in g_buttons.
//
// Shutdown: RecorderEndRun() for a recorded run, then the display
// (ReleaseVideoSurfaces), the input and the sound (ReleaseSoundTable, which
// unloads every slot through SoundSlotUnload), in this order.
//
// Files: the game's own (the high score) and the assets it may read (the
// sheet "GAMEBMP") are named relative to where the host keeps them; the
// storage seam (platform/storage.h) decides where that is.
#pragma once

#include <cstdint>

// The length of one tick of the game, in milliseconds: the pace of every
// host.
constexpr int32_t kTickMs = 14;

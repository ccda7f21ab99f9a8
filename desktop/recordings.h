// Recordings in the desktop program: every game kept in recordings/ in the
// working directory (the last 20 and best.tvr, the game that set the high
// score), or a recording played in the window instead of the devices.
#pragma once

#include <cstdint>

// Start-up, before the window: reads the recording given to --watch.
// False, with the reason on stderr, when it cannot be watched.
bool LoadWatchedRecording(const char* path);
// The seed to start the run with: the recording's when watching, else the
// clock's.
uint32_t RunSeed();
// Start-up, after DefineAssets: starts recording the run, or sets up the
// watched one and runs it unseen to the start of its game.
void BeginRun(uint32_t seed);
// The frame loop, once per pass while the window is active: the game
// tick, recorded; or the next ticks of the watched recording.
void RunTicks();
// After the frame loop: keeps a game still under way.
void EndRun();

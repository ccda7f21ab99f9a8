// Game flow: the scene machine, round setup, the play screen and the
// high-score file.
#pragma once

#include <cstdint>

// One frame of the game; the frame loop calls it while the window is active.
void GameTick();

void SetupRound();

// The sound slots, then the sprite table from the catalogue. Called once at
// start-up, after InitVideo.
void DefineAssets();

void DrawGameScreen();
// One frame of the tile wipe; true when it is complete.
bool DrawWipe(bool reveal);
void DrawRoundBanner();

int32_t LoadHighScore();
void SaveHighScore(int32_t value);
// While use is set, LoadHighScore gives value and SaveHighScore keeps
// nothing: a recording is replayed with the high score it was played
// against, and leaves the player's file alone.
void UseRecordedHighScore(bool use, int32_t value);

// The 20-character credit line of the title screen.
extern const char kCreditLine[];

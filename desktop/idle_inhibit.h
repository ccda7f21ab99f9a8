// Keeping the screen awake while a round is played with a game pad, whose
// input the desktop's idle timer does not see.
#pragma once

// The frame loop, after each tick: asks the desktop not to blank the screen
// while the window is active, a round is in play and a pad is open, and
// withdraws the request otherwise. Never blocks.
void UpdateIdleInhibit();

// What the desktop audio offers the program beyond the audio seam.
#pragma once

// Start-up, once the sound slots are defined: the sound files that failed
// to load, in one box per kind of failure listing the files, instead of a
// box for each file.
void ShowSoundLoadFailures();

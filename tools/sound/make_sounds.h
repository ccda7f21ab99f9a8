// Shared between the two halves of the sound generator.
#pragma once

#include <string>

namespace snd {

constexpr int kWaveRate = 22050;

// Standard MIDI files (format 1) of the two tunes.
std::string MainTune();
std::string GameOverTune();

}  // namespace snd

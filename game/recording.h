// Recordings: a game kept as the button script of the whole run of the
// program that played it, from the run's first tick to the game's end,
// with the seed and the high score the run started from. Replaying the
// script from that state reproduces the game exactly, whatever earlier
// games of the run left in the records and the generator. The format is
// described in docs/recordings.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/button_script.h"

constexpr int kRecordingVersion = 1;
// The first line of every recording, followed by the version.
constexpr char kRecordingMagic[] = "# torvalune recording ";

struct RecordingInfo {
    uint32_t seed;
    int32_t highScore;  // read from the high-score file on the run's first tick
    int64_t gameStart;  // the tick the game's title screen began on
    // After the last tick:
    int32_t score;
    int64_t ticks;
    uint32_t hash;  // WorldHash
};

// Whether text begins as a recording does (its first line), of any version.
bool LooksLikeRecording(std::string_view text);
// Reads a whole recording. Unknown "# key: value" lines and other comments
// are ignored; on error returns false with "line N: what is wrong".
bool ParseRecording(std::string_view text, RecordingInfo& info, std::vector<ScriptStep>& steps,
                    std::string& error);

// A replay's end against the recording's: true when they agree, else
// false with the first that differs in why, e.g. "the hash differs
// (recorded 0123abcd)".
bool RecordingMatches(const RecordingInfo& info, int64_t ticks, int32_t score, uint32_t hash,
                      char* why, size_t size);

// A game of the run, as the recorder saw it end.
struct RecordedGame {
    int64_t start;  // its title screen's first tick
    int64_t ticks;  // ticks of the run up to and including its last
    int32_t score;
    uint32_t hash;
    bool newHighScore;  // the game raised the high score
};

// The recorder keeps the run's buttons in a fixed buffer; nothing is
// allocated while the game runs. Begin before the first tick, with the
// seed the generator was given.
void RecorderBegin(uint32_t seed);
// After every GameTick, with the buttons that tick sampled still in
// g_buttons. True when the tick ended a game (it went back to the title);
// the game is then LastRecordedGame().
bool RecorderTick();
// The run ends: true when a game was under way; it is then kept as ended
// at the last tick.
bool RecorderEndRun();
const RecordedGame& LastRecordedGame();
// The buffer ran out (after about a million changes of the buttons): the
// run is no longer recorded and no further game can be written.
bool RecorderFull();

// Writes the recording of game in pieces through sink, which returns false
// on a failed write. date and program go into the header as they are.
using RecordingSink = bool (*)(void* context, const char* data, size_t size);
bool WriteRecording(const RecordedGame& game, const char* date, const char* program,
                    RecordingSink sink, void* context);

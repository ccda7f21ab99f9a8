// Button scripts: the text form the replay tool, the tests and the browser
// page's test mode read, and a cursor that plays one back a tick at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ScriptStep {
    int32_t count;  // ticks the buttons are held
    uint16_t mask;  // bit n set = button n held
};

// Each non-empty line is "COUNT [BUTTON ...]" with COUNT a positive decimal
// integer and BUTTON one of Left Up Right Down A B C Start; blank lines and
// everything after '#' are ignored. On error returns false with
// "line N: what is wrong".
bool ParseButtonScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error);
// Ticks the script lasts.
int64_t ScriptLength(std::span<const ScriptStep> steps);
// One script line for a step, with its line feed, into out (at least
// kScriptLineMax bytes); returns its length. Recordings are written so.
constexpr int kScriptLineMax = 64;
int FormatScriptLine(const ScriptStep& step, char* out);
// The current 16 button flags as a mask.
uint16_t ButtonMask();

// Where a script stands; after its end nothing is held.
struct ScriptCursor {
    std::span<const ScriptStep> steps;
    size_t index = 0;
    int32_t ticks = 0;

    // The mask of the coming tick, without moving on.
    uint16_t Peek();
    // The mask of the coming tick; moves on by one tick.
    uint16_t Take();
};

// The headless input: buttons come from a script of (count, buttons) steps,
// one tick per PollInput. Used by the tests and the replay tool.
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

// Replaces the script and rewinds it; the steps must outlive the run.
// After the script ends nothing is held.
void SetInputScript(std::span<const ScriptStep> steps);
// The mask PollInput will apply next (for tests that step by hand).
uint16_t PeekScriptMask();
// Ticks the script lasts.
int64_t ScriptLength(std::span<const ScriptStep> steps);

// Parses the replay script format: each non-empty line is
// "COUNT [BUTTON ...]" with COUNT a positive decimal integer and BUTTON one
// of Left Up Right Down A B C Start; blank lines and everything after '#'
// are ignored. On error returns false with "line N: what is wrong".
bool ParseButtonScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error);

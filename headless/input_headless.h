// The headless input: buttons come from a script of (count, buttons) steps,
// one tick per PollInput. Used by the tests and the replay tool.
#pragma once

#include <cstdint>
#include <span>

#include "input/button_script.h"

// Replaces the script and rewinds it; the steps must outlive the run.
// After the script ends nothing is held.
void SetInputScript(std::span<const ScriptStep> steps);
// The mask PollInput will apply next (for tests that step by hand).
uint16_t PeekScriptMask();

// Nothing to open or close; false: there is no controller.
bool InitInput();
void ReleaseInput();

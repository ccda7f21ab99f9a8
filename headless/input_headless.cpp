/*
 * Each poll turns one tick of the shared script cursor into button flags.
 */
#include "headless/input_headless.h"

#include "input/buttons.h"
#include "platform/input.h"

namespace {
ScriptCursor g_cursor;
}  // namespace

void SetInputScript(std::span<const ScriptStep> steps) { g_cursor = ScriptCursor{steps}; }

uint16_t PeekScriptMask() { return g_cursor.Peek(); }

bool InitInput() { return false; }

void PollInput() {
    // The loop below only sets flags, so last tick's must go first.
    ClearButtons();
    const uint16_t mask = g_cursor.Take();
    for (int b = 0; b < kButtonCount; ++b)
        if (mask & (1u << b)) g_buttons[b] = 1;
}

void ReleaseInput() {}

// What the browser platform's files share. The page's script (page.js)
// keeps the browser-side half under Module.tv.
#pragma once

#include <cstdint>
#include <span>

#include "input/button_script.h"

// The page's own life cycle: it comes up once (sound, input, display, in
// game/host.h's order) and never goes down.
bool InitAudio();
bool InitInput();
bool InitVideo();
// The page hidden / shown again: its sound silent and back.
void MuteAudio();
void UnmuteAudio();
// A modal overlay on the page; returns at once, and the frame loop runs no
// tick while it is open. UTF-8.
void ShowMessageBox(const char* text, const char* caption, const char* details = nullptr);

// Ticks run since the page loaded; the tick under way while GameTick runs.
extern int64_t g_webTick;

// Converts the back buffer through the palette into the canvas, when it
// changed since the last call. Once per animation frame.
void PaintCanvas();
// The same, with the 640 x 480 canvas brought up to date even while a sharp
// fit is shown, for a frame to be kept from it.
void PaintCanvasWhole();

// Milliseconds the last tick asked to sleep; starts the count afresh.
int32_t TakeSleptMs();

// Buttons from a script instead of the keyboard and pads (test mode).
void UseInputScript(std::span<const ScriptStep> steps);
// Lets go of every key (a message box took the keyboard).
void ForgetKeys();
// Forgets the taps not yet read, keeping what is held (play resumes).
void DropTaps();

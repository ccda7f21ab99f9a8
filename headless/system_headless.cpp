#include "headless/system_headless.h"

#include <cstdio>

#include "platform/system.h"

namespace {
int64_t g_slept = 0;
bool g_echo = true;
std::vector<std::string> g_debugLines;
std::vector<std::string> g_boxes;
}  // namespace

int64_t SleptMs() { return g_slept; }
void ResetSleptMs() { g_slept = 0; }
const std::vector<std::string>& DebugLines() { return g_debugLines; }
const std::vector<std::string>& MessageBoxTexts() { return g_boxes; }
void ClearSystemRecords() {
    g_debugLines.clear();
    g_boxes.clear();
}
void SetSystemEcho(bool on) { g_echo = on; }

uint32_t ClockMs() { return static_cast<uint32_t>(g_slept); }
void SleepMs(int32_t ms) {
    if (ms > 0) g_slept += ms;
}
void DebugOutput(const char* line) {
    g_debugLines.emplace_back(line);
    if (g_echo) std::fputs(line, stderr);
}
void ShowMessageBox(const char* text, const char* caption) {
    g_boxes.emplace_back(text);
    if (g_echo) std::fprintf(stderr, "%s: %s\n", caption, text);
}

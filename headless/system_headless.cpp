/*
 * Replaces waiting with a running total and keeps each debug line and failure report in a vector,
 * where tests can read them afterwards.
 */
#include "headless/system_headless.h"

#include <cstdio>

#include "platform/system.h"

namespace {
int64_t g_slept = 0;
bool g_echo = true;
std::vector<std::string> g_debugLines;
std::vector<std::string> g_failures;
}  // namespace

int64_t SleptMs() { return g_slept; }
void ResetSleptMs() { g_slept = 0; }
const std::vector<std::string>& DebugLines() { return g_debugLines; }
const std::vector<std::string>& FailureReports() { return g_failures; }
void ClearSystemRecords() {
    g_debugLines.clear();
    g_failures.clear();
}
void SetSystemEcho(bool on) { g_echo = on; }

void SleepMs(int32_t ms) {
    // Zero and negative waits add nothing, so a sleep cannot turn the clock back.
    if (ms > 0) g_slept += ms;
}
void DebugOutput(const char* line) {
    g_debugLines.emplace_back(line);
    if (g_echo) std::fputs(line, stderr);
}
void ReportFailure(const char* what, const char* path, const char* reason) {
    // Stored without the program's prefix, which only the echo adds.
    g_failures.push_back(std::string(what) + ": " + path + ": " + reason);
    if (g_echo) std::fprintf(stderr, "torvalune: %s\n", g_failures.back().c_str());
}

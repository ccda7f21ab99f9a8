// Headless system seam: a virtual clock that only sleeping advances, and
// debug lines and failure reports collected for tests (and echoed to
// stderr).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Milliseconds slept so far through SleepMs.
int64_t SleptMs();
void ResetSleptMs();
// Everything sent to DebugOutput / ReportFailure ("what: path: reason")
// since the last clear.
const std::vector<std::string>& DebugLines();
const std::vector<std::string>& FailureReports();
void ClearSystemRecords();
// Echo to stderr (on by default).
void SetSystemEcho(bool on);

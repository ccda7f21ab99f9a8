// Sleep, the debug channel and message boxes in the browser.
#include <emscripten.h>

#include <cstdio>

#include "platform/system.h"
#include "web/web.h"

namespace {
int32_t g_sleptMs = 0;
}  // namespace

// The page's thread must not block: the frame loop turns the time asked for
// into a delay before the next tick.
void SleepMs(int32_t ms) {
    if (ms > 0) g_sleptMs += ms;
}

int32_t TakeSleptMs() {
    const int32_t ms = g_sleptMs;
    g_sleptMs = 0;
    return ms;
}

EM_JS(void, WebDebugOutput, (const char* line), { Module.tv.debugOutput(UTF8ToString(line)); });
EM_JS(void, WebMessageBox, (const char* text, const char* caption, const char* details),
      { Module.tv.messageBox(UTF8ToString(text), UTF8ToString(caption), UTF8ToString(details)); });

void DebugOutput(const char* line) { WebDebugOutput(line); }

// A modal overlay on the page; the frame loop runs no tick while one is open.
void ShowMessageBox(const char* text, const char* caption, const char* details) {
    ForgetKeys();
    WebMessageBox(text, caption, details ? details : "");
}

// The page's stand-in for stderr is the console.
void ReportFailure(const char* what, const char* path, const char* reason) {
    char line[1024];
    std::snprintf(line, sizeof line, "torvalune: %s: %s: %s", what, path, reason);
    WebDebugOutput(line);
}

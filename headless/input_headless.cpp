#include "headless/input_headless.h"

#include <cstdio>

#include "input/buttons.h"
#include "platform/input.h"

namespace {
std::span<const ScriptStep> g_script;
size_t g_stepIndex = 0;
int32_t g_stepTicks = 0;

uint16_t CurrentMask() {
    while (g_stepIndex < g_script.size() && g_stepTicks >= g_script[g_stepIndex].count) {
        ++g_stepIndex;
        g_stepTicks = 0;
    }
    return g_stepIndex < g_script.size() ? g_script[g_stepIndex].mask : 0;
}
}  // namespace

void SetInputScript(std::span<const ScriptStep> steps) {
    g_script = steps;
    g_stepIndex = 0;
    g_stepTicks = 0;
}

uint16_t PeekScriptMask() { return CurrentMask(); }

int64_t ScriptLength(std::span<const ScriptStep> steps) {
    int64_t n = 0;
    for (const ScriptStep& s : steps) n += s.count;
    return n;
}

bool InitInput() { return false; }

void PollInput() {
    ClearButtons();
    const uint16_t mask = CurrentMask();
    if (g_stepIndex < g_script.size()) ++g_stepTicks;
    for (int b = 0; b < kButtonCount; ++b)
        if (mask & (1u << b)) g_buttons[b] = 1;
}

void ReleaseInput() {}

bool ParseButtonScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error) {
    struct Name {
        std::string_view name;
        int button;
    };
    static constexpr Name kNames[] = {{"Left", Left}, {"Up", Up},      {"Right", Right},
                                      {"Down", Down}, {"A", ButtonA},  {"B", ButtonB},
                                      {"C", ButtonC}, {"Start", Start}};
    steps.clear();
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);

        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        auto nextWord = [&line]() {
            size_t i = 0;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
            std::string_view w = line.substr(i, j - i);
            line = line.substr(j);
            return w;
        };

        std::string_view word = nextWord();
        if (word.empty()) continue;
        int64_t count = 0;
        for (char c : word) {
            if (c < '0' || c > '9')
                return fail("count \"" + std::string(word) +
                            "\" is not a positive decimal integer");
            count = count * 10 + (c - '0');
            if (count > 0x7FFFFFFF) return fail("count \"" + std::string(word) + "\" is too large");
        }
        if (count <= 0) return fail("count must be positive");
        ScriptStep step{static_cast<int32_t>(count), 0};
        for (word = nextWord(); !word.empty(); word = nextWord()) {
            int button = -1;
            for (const Name& n : kNames)
                if (n.name == word) button = n.button;
            if (button < 0) return fail("unknown button \"" + std::string(word) + "\"");
            step.mask |= static_cast<uint16_t>(1u << button);
        }
        steps.push_back(step);
    }
    return true;
}

/*
 * Converts between script text, steps and button masks, and walks through steps tick by tick.
 * Parsing and formatting share one name table, so a formatted step with a positive count and only
 * named buttons parses back to the same step. Playback needs no parsing: the cursor works on any
 * span of steps.
 */
#include "input/button_script.h"

#include <cstdio>

#include "input/buttons.h"

namespace {

struct ButtonName {
    std::string_view name;
    int button;
};
// In the order a written line lists them.
constexpr ButtonName kNames[] = {{"Left", Left}, {"Up", Up},      {"Right", Right},
                                 {"Down", Down}, {"A", ButtonA},  {"B", ButtonB},
                                 {"C", ButtonC}, {"Start", Start}};

}  // namespace

// Finished steps are skipped here, not in Take, so this can move index although the coming mask
// stays the same. With counts 2 and 1, the third call after two Takes finds ticks 2 >= 2 and goes
// to the second step. Steps with a count of 0 or less are passed over.
uint16_t ScriptCursor::Peek() {
    while (index < steps.size() && ticks >= steps[index].count) {
        ++index;
        ticks = 0;
    }
    return index < steps.size() ? steps[index].mask : 0;
}

uint16_t ScriptCursor::Take() {
    const uint16_t mask = Peek();
    // Past the end ticks stays put, so it cannot overflow however long the run goes on.
    if (index < steps.size()) ++ticks;
    return mask;
}

int64_t ScriptLength(std::span<const ScriptStep> steps) {
    int64_t n = 0;
    for (const ScriptStep& s : steps) n += s.count;
    return n;
}

// On failure steps keeps the lines parsed before the bad one; on success error is left untouched.
bool ParseButtonScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error) {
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
        // Cuts the next word off the front of line; an empty result means the line is used up.
        // Counting '\r' as a space lets CRLF files through.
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
            // Checked after each digit, so the 64-bit count cannot overflow however many digits
            // follow.
            if (count > 0x7FFFFFFF) return fail("count \"" + std::string(word) + "\" is too large");
        }
        if (count <= 0) return fail("count must be positive");
        ScriptStep step{static_cast<int32_t>(count), 0};
        for (word = nextWord(); !word.empty(); word = nextWord()) {
            int button = -1;
            for (const ButtonName& n : kNames)
                if (n.name == word) button = n.button;
            if (button < 0) return fail("unknown button \"" + std::string(word) + "\"");
            step.mask |= static_cast<uint16_t>(1u << button);
        }
        steps.push_back(step);
    }
    return true;
}

// The longest line for a positive count has 10 digits, 31 characters of names and spaces, a line
// feed and the terminator: 43 bytes, within kScriptLineMax.
int FormatScriptLine(const ScriptStep& step, char* out) {
    int n = std::snprintf(out, kScriptLineMax, "%d", step.count);
    for (const ButtonName& b : kNames)
        if (step.mask & (1u << b.button)) {
            out[n++] = ' ';
            for (char c : b.name) out[n++] = c;
        }
    out[n++] = '\n';
    out[n] = '\0';
    return n;
}

uint16_t ButtonMask() {
    uint16_t mask = 0;
    for (int b = 0; b < kButtonCount; ++b)
        if (g_buttons[b]) mask |= static_cast<uint16_t>(1u << b);
    return mask;
}

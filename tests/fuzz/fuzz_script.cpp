// The replay tool's button script, and recordings, which are scripts with a
// header and a footer. Any text is either refused with a line number
// inside the text, or read into steps that hold only the game's buttons,
// and writing those steps out again reads back the same.
#include <string>
#include <string_view>
#include <vector>

#include "game/recording.h"
#include "headless/input_headless.h"
#include "input/buttons.h"
#include "platform/input.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr struct {
    const char* name;
    int button;
} kNames[] = {{"Left", Left}, {"Up", Up},     {"Right", Right}, {"Down", Down},
              {"A", ButtonA}, {"B", ButtonB}, {"C", ButtonC},   {"Start", Start}};

std::string Write(const std::vector<ScriptStep>& steps) {
    std::string out;
    for (const ScriptStep& s : steps) {
        out += std::to_string(s.count);
        for (const auto& n : kNames)
            if (s.mask & (1u << n.button)) out += std::string(" ") + n.name;
        out += "  # again\n";
    }
    return out;
}

void CheckRefusal(std::string_view text, const std::string& error) {
    FUZZ_CHECK(error.rfind("line ", 0) == 0);
    const size_t colon = error.find(": ");
    FUZZ_CHECK(colon != std::string::npos && colon > 5);
    const long line = std::stol(error.substr(5, colon - 5));
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    FUZZ_CHECK(line >= 1 && size_t(line) <= lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    uint16_t allowed = 0;
    for (const auto& n : kNames) allowed |= uint16_t(1u << n.button);

    std::vector<ScriptStep> steps;
    std::string error;
    const bool script = ParseButtonScript(text, steps, error);
    if (!script) CheckRefusal(text, error);

    RecordingInfo info{};
    std::vector<ScriptStep> recorded;
    if (ParseRecording(text, info, recorded, error)) {
        // Every recording is a script, with the same steps.
        FUZZ_CHECK(script && recorded.size() == steps.size());
        for (size_t i = 0; i < steps.size(); ++i)
            FUZZ_CHECK(recorded[i].count == steps[i].count && recorded[i].mask == steps[i].mask);
        FUZZ_CHECK(info.gameStart >= 1 && info.gameStart <= info.ticks);
    } else {
        CheckRefusal(text, error);
    }
    if (!script) return 0;
    int64_t total = 0;
    for (const ScriptStep& s : steps) {
        FUZZ_CHECK(s.count >= 1);
        FUZZ_CHECK((s.mask & ~allowed) == 0);
        total += s.count;
    }
    FUZZ_CHECK(ScriptLength(steps) == total);

    std::vector<ScriptStep> again;
    FUZZ_CHECK(ParseButtonScript(Write(steps), again, error));
    FUZZ_CHECK(again.size() == steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        FUZZ_CHECK(again[i].count == steps[i].count && again[i].mask == steps[i].mask);
    // So do the lines a recording is written with.
    std::string lines;
    char line[kScriptLineMax];
    for (const ScriptStep& s : steps) lines.append(line, size_t(FormatScriptLine(s, line)));
    FUZZ_CHECK(ParseButtonScript(lines, again, error) && again.size() == steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        FUZZ_CHECK(again[i].count == steps[i].count && again[i].mask == steps[i].mask);

    // Played through the input seam, the script holds what it says: a few
    // ticks of its start, then nothing once it has run out.
    SetInputScript(steps);
    int64_t ticks = 0;
    for (const ScriptStep& s : steps) {
        for (int32_t t = 0; t < s.count && ticks < 64; ++t, ++ticks) {
            FUZZ_CHECK(PeekScriptMask() == s.mask);
            PollInput();
        }
        if (ticks >= 64) break;
    }
    if (ticks < 64) {
        PollInput();
        for (int b = 0; b < kButtonCount; ++b) FUZZ_CHECK(!IsButtonDown(b));
    }
    SetInputScript({});
    return 0;
}

// "high_score.txt" with any content. Reading must give what "%d" would for
// a well-formed number and 0 for anything it cannot take (no number at the
// start, or one beyond int32); a save must write exactly the digits and
// read back, and a leftover temporary file from a broken save must not
// change what is read.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "game/game.h"
#include "headless/system_headless.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// An independent reading of the rule, for comparison.
int32_t ExpectedScore(std::span<const uint8_t> bytes) {
    size_t i = 0;
    auto space = [](uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < bytes.size() && space(bytes[i])) ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
    if (i >= bytes.size() || bytes[i] < '0' || bytes[i] > '9') return 0;
    __int128 v = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        v = v * 10 + (bytes[i] - '0');
        if (v > (__int128(1) << 40)) return 0;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return 0;
    return int32_t(v);
}

std::string ReadAll(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    FUZZ_CHECK(f != nullptr);
    std::string s;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

bool Exists(const char* name) {
    struct stat st;
    return stat(name, &st) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetSystemEcho(false);
    EnterScratchDirectory("highscore");
    const std::span<const uint8_t> bytes(data, size);

    std::remove("high_score.txt");
    FUZZ_CHECK(LoadHighScore() == 0);

    WriteFileOrDie("high_score.txt", bytes);
    // What an interrupted save would leave behind.
    WriteFileOrDie("high_score.txt.tmp", bytes.subspan(size / 2));
    const int32_t read = LoadHighScore();
    FUZZ_CHECK(read == ExpectedScore(bytes));

    // A save of a value taken from the input, then reading it back.
    uint32_t raw = 0;
    if (size > 0) std::memcpy(&raw, data, std::min<size_t>(size, sizeof raw));
    const int32_t value = int32_t(raw);
    ClearSystemRecords();
    SaveHighScore(value);
    FUZZ_CHECK(DebugLines().empty());
    FUZZ_CHECK(ReadAll("high_score.txt") == std::to_string(value));
    FUZZ_CHECK(!Exists("high_score.txt.tmp"));
    FUZZ_CHECK(LoadHighScore() == value);
    return 0;
}

// "high_score.txt" with any content. Reading must give what "%d" would for
// a well-formed number within the file's first 64 bytes and 0 for anything
// it cannot take (no number at the start, one beyond int32, or one running
// past those bytes); a save must write exactly the digits and read back, and
// a leftover temporary file from a broken save must neither change what is
// read nor be written.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/game.h"
#include "headless/system_headless.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// An independent reading of the rule, for comparison.
int32_t ExpectedScore(std::span<const uint8_t> bytes) {
    constexpr size_t kRead = 64;
    const bool more = bytes.size() > kRead;
    if (more) bytes = bytes.first(kRead);
    size_t i = 0;
    auto space = [](uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < bytes.size() && space(bytes[i])) ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
    if (i >= bytes.size() || bytes[i] < '0' || bytes[i] > '9') return 0;
    // Stopped past 2^40, so it stays below 2^44 (no __int128 on 32-bit).
    int64_t v = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        v = v * 10 + (bytes[i] - '0');
        if (v > (int64_t{1} << 40)) return 0;
    }
    if (i == bytes.size() && more) return 0;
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

// The save's own temporary file is gone once it is done.
bool OnlyTheGamesFiles() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        const std::string name = e.path().filename();
        if (name != "high_score.txt" && name != "high_score.txt.tmp") return false;
        ++n;
    }
    return n == 2;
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
    const std::span<const uint8_t> leftover = bytes.subspan(size / 2);
    WriteFileOrDie("high_score.txt.tmp", leftover);
    const int32_t read = LoadHighScore();
    FUZZ_CHECK(read == ExpectedScore(bytes));

    // A save of a value taken from the input, then reading it back.
    uint32_t raw = 0;
    if (size > 0) std::memcpy(&raw, data, std::min<size_t>(size, sizeof raw));
    const int32_t value = int32_t(raw);
    ClearSystemRecords();
    SaveHighScore(value);
    FUZZ_CHECK(DebugLines().empty());
    // A higher score in the file stays as it is.
    FUZZ_CHECK(ReadAll("high_score.txt") ==
               (value > read ? std::to_string(value)
                             : std::string(reinterpret_cast<const char*>(data), size)));
    FUZZ_CHECK(ReadAll("high_score.txt.tmp") ==
               std::string(reinterpret_cast<const char*>(leftover.data()), leftover.size()));
    FUZZ_CHECK(OnlyTheGamesFiles());
    FUZZ_CHECK(LoadHighScore() == std::max(value, read));
    return 0;
}

#include <cstring>

#include "video/sprite_ids.h"
#include "video/video.h"

namespace {

constexpr int32_t kAdvance = 10;
constexpr int32_t kDigitSprite = SprFontDigit;

// Font sprite of a character, or -1 for one that draws nothing.
int32_t FontMap(signed char c) {
    if (c >= 'A' && c <= 'Z') return c - 45;
    if (c >= '0' && c <= '9') return c + 42;
    switch (c) {
        case '?': return 50;
        case '!': return 51;
        case '_': return 52;
        case '.': return 53;
        case '/': return 54;
        case '+': return 55;
        case '*': return 56;
        case '=': return 57;
        case 'c': return 58;
        case ':': return 59;
        default: return -1;
    }
}

}  // namespace

void DrawText(const char* text, int32_t x, int32_t y) {
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < length; ++i) {
        const int32_t id = FontMap(static_cast<signed char>(text[i]));
        if (id >= 0) DrawSprite(id, x + kAdvance * int32_t(i), y);
    }
}

void DrawNumber(int32_t x, int32_t y, int32_t digits, int32_t value) {
    if (digits <= 0) return;
    int32_t px = x + kAdvance * digits;
    // A negative value shows the digits of its magnitude: a remainder below
    // zero would pick sprites before the digits. Unsigned, so INT_MIN works.
    uint32_t v = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    for (int32_t n = 0;;) {
        DrawSprite(kDigitSprite + int32_t(v % 10), px, y);
        v /= 10;
        if (v == 0) return;
        if (++n >= digits) return;
        px -= kAdvance;
    }
}

// Letter designs of the generator, drawn as text: '#' is ink.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace art {

struct Glyph {
    int w = 0, h = 0;
    std::vector<std::string> rows;
    Glyph() = default;
    Glyph(std::initializer_list<const char*> r) {
        for (const char* s : r) rows.emplace_back(s);
        h = int(rows.size());
        for (auto& s : rows) w = std::max(w, int(s.size()));
    }
    bool on(int x, int y) const {
        return y >= 0 && y < h && x >= 0 && x < int(rows[size_t(y)].size()) &&
               rows[size_t(y)][size_t(x)] == '#';
    }
};

// The 10-pixel font: 7 x 10 bodies (6 wide for I, T, 1-stroke marks).
const Glyph& FontLetter(char c);
// COMBO's condensed capitals, 5 x 8.
const Glyph& ComboLetter(char c);
// Rising score digits, 5 x 7.
const Glyph& SmallDigitGlyph(int d);
// Large captions, digits and the title's letters: 10 x 14 designs with
// 3-unit strokes, blown up two or three times.
const Glyph& BigLetter(char c);

}  // namespace art

// Writes the fuzzers' seed corpora: small inputs of every shape each reader
// knows, made here from nothing. make_corpus DIR writes DIR/<target>/<name>.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/soundfont_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Low byte first, as BMP and RIFF store numbers. Bits above the low 16 are dropped, so callers may
// pass a wider value.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Built from two Put16 calls, low half first: 0x00FF0000 goes out as 00 00 FF 00. A negative size
// cast to uint32_t keeps its two's complement bits.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// What sets one test picture apart from another; MakeBmp derives the sizes and offsets from these.
// A colorsUsed of 0 means the full table for the depth, 16 entries at 4 bits.
struct BmpShape {
    int32_t width;
    int32_t height;  // negative: top-down
    uint16_t bitCount;
    uint32_t headerSize;  // 40, 108 or 124
    uint32_t colorsUsed;
    bool bitfields;
};

// A BMP with a ramp of colours and a diagonal pattern of pixels.
Bytes MakeBmp(const BmpShape& s) {
    const uint32_t rows = uint32_t(s.height < 0 ? -s.height : s.height);
    // Rows are padded to whole groups of 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31)
    // / 32 = 4 groups, so 16 bytes for 15 of pixels.
    const uint32_t stride = ((uint32_t(s.width) * s.bitCount + 31) / 32) * 4;
    // Depths above 8 bits hold colours directly and get no table, whatever colorsUsed says.
    const uint32_t entries = s.bitCount <= 8 ? (s.colorsUsed ? s.colorsUsed : 1u << s.bitCount) : 0;
    // The 40-byte header has no room for the three masks, so they follow it as 12 extra bytes. The
    // longer headers hold them inside.
    const uint32_t masksAfter = s.bitfields && s.headerSize == 40 ? 12 : 0;
    // Must count exactly what is pushed before the pixels. With 12 colours used it is 14 + 40 + 0
    // + 48 = 102.
    const uint32_t pixelOffset = 14 + s.headerSize + masksAfter + 4 * entries;
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, pixelOffset + stride * rows);
    Put32(b, 0);
    Put32(b, pixelOffset);
    Put32(b, s.headerSize);
    Put32(b, uint32_t(s.width));
    Put32(b, uint32_t(s.height));
    Put16(b, 1);
    Put16(b, s.bitCount);
    Put32(b, s.bitfields ? 3 : 0);
    Put32(b, stride * rows);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, s.colorsUsed);
    Put32(b, 0);
    const uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    // The masks come first after the common 40 bytes, zero when unused, and zeros then fill the
    // header to its stated size: byte 122 of the file for a 108-byte header.
    if (s.headerSize > 40) {
        for (uint32_t m : masks) Put32(b, s.bitfields ? m : 0);
        while (b.size() < 14 + s.headerSize) b.push_back(0);
    } else if (s.bitfields) {
        for (uint32_t m : masks) Put32(b, m);
    }
    // Four bytes an entry. The products wrap at 256 (entry 7 has blue 259 - 256 = 3), which
    // spreads the colours without a table of them.
    for (uint32_t i = 0; i < entries; ++i) {
        b.push_back(uint8_t(i * 37));   // blue
        b.push_back(uint8_t(i * 91));   // green
        b.push_back(uint8_t(255 - i));  // red
        b.push_back(0);
    }
    // x counts bytes, not pixels, and runs over the whole stride, so the row padding carries the
    // pattern too instead of zeros.
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < stride; ++x)
            b.push_back(uint8_t((x * 7 + y * 13) ^ (x == y ? 0xFF : 0)));
    return b;
}

// A RIFF wave of 16-bit mono samples: a short ramp.
Bytes MakeWave(uint32_t rate, uint16_t bits, uint32_t samples) {
    Bytes b;
    const uint32_t dataBytes = samples * (bits / 8);
    for (char c : std::string("RIFF")) b.push_back(uint8_t(c));
    // The RIFF size leaves out its own 8 bytes: 64 samples of 16 bits make 128 data bytes, a size
    // of 164 and a file of 172.
    Put32(b, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, rate);
    Put32(b, rate * (bits / 8));
    Put16(b, uint16_t(bits / 8));
    Put16(b, bits);
    for (char c : std::string("data")) b.push_back(uint8_t(c));
    Put32(b, dataBytes);
    // 8-bit wave samples are unsigned around 128, 16-bit ones signed around 0. Both ramps wrap:
    // the 16-bit one reaches 32241 at sample 33 and jumps to -32318 at the next.
    for (uint32_t i = 0; i < samples; ++i) {
        if (bits == 8)
            b.push_back(uint8_t(128 + i * 5));
        else
            Put16(b, uint16_t(int16_t(i * 977)));
    }
    return b;
}

// A standard MIDI file, format 0, one track: a program change and two notes.
Bytes MakeMidi() {
    // MIDI files store their numbers high byte first, so Put32 cannot serve here.
    auto be32 = [](Bytes& b, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
    };
    // Each event follows its delta time: program 11, then key 60 and key 64 in turn, each held for
    // 0x30 = 48 ticks, then the end of track mark. That is 23 bytes, and the chunk length is taken
    // from the vector.
    const Bytes track = {0x00, 0xC0, 0x0B, 0x00, 0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x00, 0x00,
                         0x90, 0x40, 0x64, 0x30, 0x80, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    Bytes b = {'M', 'T', 'h', 'd'};
    be32(b, 6);
    // Format 0, one track, 0x60 = 96 ticks to the quarter note, so each note lasts an eighth.
    b.insert(b.end(), {0x00, 0x00, 0x00, 0x01, 0x00, 0x60});
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    be32(b, uint32_t(track.size()));
    b.insert(b.end(), track.begin(), track.end());
    return b;
}

// A file already there is replaced. A failed open leaves the stream in a failed state, so the one
// check after the write catches that as well and ends the program with status 1.
void Write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", (dir / name).c_str());
        std::exit(1);
    }
}

// The text goes out without a terminating null or an added newline, so an empty string gives a
// file of no bytes.
void WriteText(const fs::path& dir, const std::string& name, const std::string& text) {
    Write(dir, name, Bytes(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus DIR\n");
        return 2;
    }
    const fs::path root(argv[1]);

    const struct {
        const char* name;
        BmpShape shape;
    } bmps[] = {
        {"mono.bmp", {9, 3, 1, 40, 0, false}},
        {"16-colours.bmp", {7, 4, 4, 40, 0, false}},
        {"8bit.bmp", {8, 5, 8, 40, 0, false}},
        {"8bit-12-used.bmp", {6, 2, 8, 40, 12, false}},
        {"8bit-top-down.bmp", {5, -3, 8, 40, 0, false}},
        {"24bit.bmp", {5, 3, 24, 40, 0, false}},
        {"32bit.bmp", {4, 4, 32, 40, 0, false}},
        {"32bit-fields.bmp", {4, 2, 32, 40, 0, true}},
        {"32bit-v4-fields.bmp", {3, 3, 32, 108, 0, true}},
        {"8bit-v5.bmp", {4, 2, 8, 124, 0, false}},
    };
    // The same pictures seed two targets, since a BMP is input for the palette reader too.
    for (const auto& b : bmps) {
        const Bytes bytes = MakeBmp(b.shape);
        Write(root / "bmp", b.name, bytes);
        Write(root / "palette", b.name, bytes);
    }
    // The palette reader takes the first bytes of any file: a cut-off one.
    Bytes cut = MakeBmp({16, 1, 8, 40, 0, false});
    // Both headers and 100 bytes of table stay: 25 of the 256 entries, with no pixels. The header
    // still gives the pixel offset of the whole file, 1078.
    cut.resize(14 + 40 + 100);
    Write(root / "palette", "8bit-cut.bmp", cut);

    const struct {
        const char* name;
        const char* text;
    } scores[] = {
        {"zero", "0"},
        {"plain", "12345"},
        {"negative", "-7"},
        {"trailing", "  42abc"},
        {"max", "2147483647"},
        {"min", "-2147483648"},
        {"beyond", "2147483648"},
        {"empty", ""},
        {"garbage", "junk"},
        {"plus-line", "+5\n"},
        {"leading-zeros", "000000000000000000009"},
    };
    for (const auto& s : scores) WriteText(root / "highscore", s.name, s.text);

    const struct {
        const char* name;
        const char* text;
    } scripts[] = {
        {"start", "60\n1 Start\n200 Right A\n"},
        {"all-buttons", "3 Left Up Right Down A B C Start\n"},
        {"comments", "# a game\n\n10 Up   # hold\n\t5\tDown\r\n1\n"},
        {"bad-button", "4 Jump\n"},
        {"bad-count", "0 Left\n"},
        {"huge-count", "2147483647 B\n2147483648 C\n"},
        {"recording",
         "# torvalune recording 1\n# seed: 7\n# high-score: -3\n# game-start: 2\n"
         "# recorded: 2026-12-18T22:06:26Z\n1\n60\n1 Start\n9 Up A\n"
         "# score: 0\n# ticks: 71\n# hash: 0123abcd\n"},
    };
    for (const auto& s : scripts) WriteText(root / "script", s.name, s.text);

    Write(root / "sound", "16bit.wav", MakeWave(22050, 16, 64));
    Write(root / "sound", "8bit.wav", MakeWave(11025, 8, 48));
    Bytes cutWave = MakeWave(44100, 16, 32);
    // The samples' size field starts at byte 40, so the file ends right after the "data" tag.
    cutWave.resize(40);
    Write(root / "sound", "cut.wav", cutWave);
    Write(root / "sound", "tune.mid", MakeMidi());
    Bytes cutMidi = MakeMidi();
    // The header chunk takes 14 bytes and the track's tag 4, so the cut falls in the middle of the
    // track's length.
    cutMidi.resize(20);
    Write(root / "sound", "cut.mid", cutMidi);
    Write(root / "sound", "empty", {});

    // Soundfonts: a piano, a stereo pad and a kit, whole and cut short, with
    // an odd list unpadded; the last bytes name programs and keys to cut for.
    const std::vector<uint8_t> tables = sf::PresetTables(
        {{"piano", 0, 0, {{{{sf::kPan, 100}}}, {{sf::Keys(0, 127), {sf::kInstrument, 0}}}}},
         {"pad", 0, 11, {{{{sf::kInstrument, 1}}}}},
         {"kit", 128, 0, {{{{sf::kInstrument, 2}}}}}},
        {{"piano",
          {{{sf::Keys(0, 59), {sf::kSampleId, 0}}, 1}, {{sf::Keys(60, 127), {sf::kSampleId, 1}}}}},
         {"pad", {{{{sf::kSampleId, 2}}}}},
         {"kit",
          {{{sf::Keys(35, 35), {sf::kSampleId, 3}}}, {{sf::Keys(36, 36), {sf::kSampleId, 4}}}}}},
        {{"s0"}, {"s1"}, {"s2", 4, 3}, {"s3", 2, 2}, {"s4"}});
    // Three groups of three bytes, as UseFrom in the soundfont target reads them: key 70 of the
    // piano (its upper zone), key 40 of the pad, and key 36 of the kit, marked by the 0x80. The
    // target reads the input's last 24 bytes in threes, so these nine stay aligned and come last.
    const Bytes uses = {0x00, 0x00, 70, 0x00, 0x0B, 40, 0x80, 0x00, 36};
    Bytes font = sf::File(tables, 5);
    font.insert(font.end(), uses.begin(), uses.end());
    Write(root / "soundfont", "font.sf2", font);
    Bytes odd = sf::File(tables, 5, true, false);
    odd.insert(odd.end(), uses.begin(), uses.end());
    Write(root / "soundfont", "odd-unpadded.sf2", odd);
    Bytes cutFont = sf::File(tables, 5);
    // No uses are appended here: the target takes its programs and keys from whatever bytes the
    // cut leaves at the end.
    cutFont.resize(cutFont.size() - 60);
    Write(root / "soundfont", "cut.sf2", cutFont);
    // The target also tries its whole input as bare tables, and this seed reaches that path
    // without a font around it.
    Write(root / "soundfont", "tables", tables);
    return 0;
}

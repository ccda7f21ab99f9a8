// The committed sound files are what the slot table names, and each parses
// as what the game loads: PCM wave effects and format-1 standard MIDI tunes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "headless/playback_headless.h"
#include "platform/playback.h"

namespace {

// An unopenable file comes back as an empty string, which both parsers reject in their first
// length check. Binary mode matters because the size checks compare exact byte counts.
std::string ReadFile(const std::string& name) {
    std::ifstream f(std::string(TORVALUNE_SOURCE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Goes from the last byte to the first, so the high byte ends on top: 22 56 in hex gives 0x5622,
// or 22050. The cast keeps bytes from 0x80 up from being sign-extended where char is signed. The
// caller must know that the bytes are there.
uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}
// MIDI stores the high byte first: 07 A1 20 in hex, read as three bytes, gives 500000.
uint32_t Be(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

struct Wave {
    uint32_t rate = 0;
    uint16_t format = 0, channels = 0, bits = 0;
    // ParseWave appends here and does not clear, so each file needs a fresh Wave.
    std::vector<int16_t> samples;
};

// Walks the RIFF chunks; every size must fit the file exactly.
::testing::AssertionResult ParseWave(const std::string& b, Wave& w) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return ::testing::AssertionFailure() << "no RIFF/WAVE header";
    // The RIFF size leaves out its own eight-byte header: a file of 1044 bytes must say 1036.
    if (Le(b, 4, 4) + 8 != b.size())
        return ::testing::AssertionFailure() << "RIFF size is not the file's";
    bool haveFormat = false, haveData = false;
    for (size_t at = 12; at < b.size();) {
        if (at + 8 > b.size()) return ::testing::AssertionFailure() << "truncated chunk header";
        const std::string id = b.substr(at, 4);
        const uint32_t size = Le(b, at + 4, 4);
        if (at + 8 + size > b.size())
            return ::testing::AssertionFailure() << id << " runs past the end";
        if (id == "fmt ") {
            if (size < 16) return ::testing::AssertionFailure() << "short fmt chunk";
            w.format = static_cast<uint16_t>(Le(b, at + 8, 2));
            w.channels = static_cast<uint16_t>(Le(b, at + 10, 2));
            w.rate = Le(b, at + 12, 4);
            // The factor 2 is the bytes in one 16-bit sample. Mono at 22050 therefore needs a byte
            // rate of 44100 and a block size of 2.
            if (Le(b, at + 16, 4) != w.rate * w.channels * 2 ||
                Le(b, at + 20, 2) != w.channels * 2u)
                return ::testing::AssertionFailure()
                       << "byte rate or block size disagree with the format";
            w.bits = static_cast<uint16_t>(Le(b, at + 22, 2));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return ::testing::AssertionFailure() << "data before fmt";
            // Stops before a lone last byte: a size of 5 gives two samples.
            for (uint32_t i = 0; i + 1 < size; i += 2)
                w.samples.push_back(static_cast<int16_t>(Le(b, at + 8 + i, 2)));
            haveData = true;
        }
        // RIFF pads odd chunks to an even length without counting the pad, so a size of 5 moves on
        // by 14. Chunks with other ids are stepped over here too.
        at += 8 + size + (size & 1);
    }
    if (!haveData) return ::testing::AssertionFailure() << "no data chunk";
    return ::testing::AssertionSuccess();
}

struct Tune {
    uint16_t format = 0, tracks = 0, division = 0;
    std::vector<uint32_t> trackEnds;  // the end-of-track tick of each track
    // Both maps are keyed by the channel as the status byte holds it, 0 to 15, so channel 10 is
    // key 9.
    std::map<int, int> notesOnChannel;
    std::map<int, int> programOfChannel;
    std::vector<std::pair<uint32_t, uint32_t>> tempos;  // tick, microseconds a quarter
    // Reads a variable-length number, seven bits a byte, where a set top bit means another byte
    // follows: 83 60 in hex gives 3 * 128 + 96 = 480. It takes at most four bytes and leaves the
    // position after the last one read.
    uint32_t Var(const std::string& b, size_t& at) const {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t c = static_cast<uint8_t>(b[at++]);
            v = v << 7 | (c & 0x7F);
            if (!(c & 0x80)) break;
        }
        return v;
    }
    // Adds up the stretches between tempo changes, so the tempos must be in rising tick order.
    // With 480 ticks a quarter and a change from 500000 to 250000 at tick 480, tick 960 is 0.5 +
    // 0.25 = 0.75 seconds.
    double Seconds(uint32_t tick) const {
        double s = 0;
        // A MIDI file plays at 500000 microseconds a quarter until its first tempo event.
        uint32_t last = 0, us = 500000;
        for (const auto& [t, q] : tempos) {
            if (t >= tick) break;
            s += double(t - last) * us / division / 1e6;
            last = t;
            us = q;
        }
        return s + double(tick - last) * us / division / 1e6;
    }
};

::testing::AssertionResult ParseMidi(const std::string& b, Tune& m) {
    // The header body must be six bytes, since the first track is looked for at offset 14.
    if (b.size() < 14 || b.compare(0, 4, "MThd") != 0 || Be(b, 4, 4) != 6)
        return ::testing::AssertionFailure() << "no MThd header";
    m.format = static_cast<uint16_t>(Be(b, 8, 2));
    m.tracks = static_cast<uint16_t>(Be(b, 10, 2));
    m.division = static_cast<uint16_t>(Be(b, 12, 2));
    size_t at = 14;
    for (int t = 0; t < m.tracks; ++t) {
        if (at + 8 > b.size() || b.compare(at, 4, "MTrk") != 0)
            return ::testing::AssertionFailure() << "track " << t << " has no MTrk chunk";
        const size_t end = at + 8 + Be(b, at + 4, 4);
        if (end > b.size())
            return ::testing::AssertionFailure() << "track " << t << " runs past the end";
        at += 8;
        // Event times are stored as differences. The sum starts again at zero for each track,
        // because format-1 tracks play side by side.
        uint32_t tick = 0;
        bool ended = false;
        while (at < end && !ended) {
            tick += m.Var(b, at);
            const uint8_t status = static_cast<uint8_t>(b[at++]);
            if (status == 0xFF) {
                const uint8_t type = static_cast<uint8_t>(b[at++]);
                const uint32_t len = m.Var(b, at);
                if (type == 0x51) m.tempos.push_back({tick, Be(b, at, 3)});
                if (type == 0x2F) ended = true;
                // Steps over the event's data whatever its type. After an end-of-track this should
                // land exactly on the chunk's end, as checked below the loop.
                at += len;
            } else if (status >= 0x80 && status < 0xF0) {
                const int ch = status & 0x0F, kind = status >> 4;
                // A note-on with velocity zero is a note-off by MIDI convention, so it is not
                // counted.
                if (kind == 0x9 && b[at + 1] != 0) ++m.notesOnChannel[ch];
                if (kind == 0xC) m.programOfChannel[ch] = static_cast<uint8_t>(b[at]);
                // Program change and channel pressure carry one data byte, the other channel
                // messages two.
                at += (kind == 0xC || kind == 0xD) ? 1 : 2;
            } else {
                // Each event must bring its own status byte. A data byte here, as running status
                // would leave, fails the parse, and so do the system messages from 0xF0 to 0xFE.
                return ::testing::AssertionFailure()
                       << "track " << t << ": unexpected status " << int(status);
            }
        }
        // Both halves are needed: the first catches a track without an end-of-track event, the
        // second one with bytes left behind it.
        if (!ended || at != end)
            return ::testing::AssertionFailure()
                   << "track " << t << " does not end with its end-of-track";
        m.trackEnds.push_back(tick);
    }
    if (at != b.size()) return ::testing::AssertionFailure() << "bytes after the last track";
    return ::testing::AssertionSuccess();
}

class SoundFiles : public ::testing::Test {
protected:
    // The slot table is filled anew before each test, as both tests find their files through
    // SoundAt.
    void SetUp() override {
        ReleaseAudio();
        InitAudio();
        DefineSounds();
    }
    void TearDown() override { ReleaseAudio(); }
};

TEST_F(SoundFiles, EveryEffectIsShortMonoPcmWithHeadroomAndWithoutClicks) {
    int effects = 0;
    for (int32_t slot = 1; slot <= 16; ++slot) {
        const SoundSlot* s = SoundAt(slot);
        ASSERT_NE(s, nullptr);
        if (s->isMidi) continue;
        ++effects;
        SCOPED_TRACE(s->fileName);
        Wave w;
        // A failed parse ends the test here, because the checks below divide by the rate and read
        // the samples.
        ASSERT_TRUE(ParseWave(ReadFile(s->fileName), w));
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 16);
        EXPECT_TRUE(w.rate == 22050 || w.rate == 44100);
        const double seconds = double(w.samples.size()) / w.rate;
        EXPECT_GE(seconds, 0.04);
        EXPECT_LE(seconds, 1.0);
        int peak = 0;
        for (int16_t v : w.samples) peak = std::max(peak, std::abs(int(v)));
        // Well under full scale, so that several at once over the tune do
        // not clip (how loud each seems is the mix test's).
        EXPECT_GT(peak, 2000);
        // Full scale is 32768, and -9 dB is a factor of about 0.355, which gives about 11630; the
        // bound is that, rounded up a little.
        EXPECT_LT(peak, 11700);  // -9 dBFS
        // Faded at both ends, so starting or ending it does not click.
        EXPECT_LT(std::abs(int(w.samples.front())), 300);
        EXPECT_LT(std::abs(int(w.samples.back())), 300);
    }
    // Keeps the loop from passing by skipping: of the 16 slots, exactly two may be MIDI.
    EXPECT_EQ(effects, 14);
}

TEST_F(SoundFiles, TheTunesAreGeneralMidiFilesOfTheirLength) {
    struct Case {
        int32_t slot;
        double minSeconds, maxSeconds;
    };
    // The main tune about a minute, the game-over cadence a few seconds.
    for (const Case& c : {Case{SndMainTune, 55.0, 70.0}, Case{SndGameOverTune, 3.0, 8.0}}) {
        const SoundSlot* s = SoundAt(c.slot);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->isMidi);
        SCOPED_TRACE(s->fileName);
        Tune m;
        ASSERT_TRUE(ParseMidi(ReadFile(s->fileName), m));
        EXPECT_EQ(m.format, 1);
        EXPECT_GE(m.tracks, 3);
        // With the top bit set the division would count SMPTE frames, and Seconds, which takes it
        // as ticks a quarter, would give a wrong length.
        EXPECT_EQ(m.division & 0x8000, 0);
        // Every track ends on the same tick: the loop point is the file's end.
        ASSERT_FALSE(m.trackEnds.empty());
        for (uint32_t end : m.trackEnds) EXPECT_EQ(end, m.trackEnds[0]);
        const double seconds = m.Seconds(m.trackEnds[0]);
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        // Drums on channel 10 and at least a melody and a bass beside them,
        // each melodic channel with its General MIDI program.
        EXPECT_GT(m.notesOnChannel[9], 0);
        // Uses count, as indexing would insert the key it is looking for.
        EXPECT_EQ(m.programOfChannel.count(9), 0u);
        int melodic = 0;
        for (const auto& [ch, notes] : m.notesOnChannel) {
            // Indexing the map above creates key 9 even in a tune without drums, so it has to be
            // left out of the melodic count.
            if (ch == 9) continue;
            ++melodic;
            EXPECT_EQ(m.programOfChannel.count(ch), 1u) << "channel " << ch + 1;
        }
        EXPECT_GE(melodic, 3);
    }
}

}  // namespace

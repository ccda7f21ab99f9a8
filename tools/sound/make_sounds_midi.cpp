// The two tunes, composed here as note lists and written as standard MIDI
// files: format 1, 480 ticks a quarter, General MIDI programs, drums on
// channel 10.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/sound/make_sounds.h"

namespace snd {
namespace {

// 480 divides evenly into eighths of 240 ticks and sixteenths of 120, so the integer divisions
// below lose nothing. The fixed gaps of 20 to 60 ticks between notes do not scale with it.
constexpr uint32_t kQuarter = 480;
constexpr uint32_t kBar = 4 * kQuarter;
// Channels count from 0 in a status byte, so channel 10 is written as 9.
constexpr int kDrums = 9;  // channel 10

// GM drum keys.
enum : int {
    Kick = 36,
    SoftKick = 35,
    Stick = 37,
    Snare = 38,
    ClosedHat = 42,
    OpenHat = 46,
    Crash = 49,
    Ride = 51,
    Splash = 55,
    TomLow = 45,
    TomMid = 47,
    TomHiMid = 48,
    TomHigh = 50,
};

// One complete MIDI message at an absolute tick; Smf turns the ticks into the deltas the file
// needs.
struct Event {
    uint32_t tick;
    int order;  // at one tick: set-up first, then note-offs, then note-ons
    std::string bytes;
};

// Events may be added in any order, because Smf sorts them before writing. This lets Note append
// its note-off at once, ahead of notes that start earlier.
struct Track {
    std::vector<Event> events;

    void Add(uint32_t tick, int order, std::initializer_list<int> bytes) {
        std::string b;
        for (int v : bytes) b += static_cast<char>(v);
        events.push_back({tick, order, b});
    }
    // The length goes out as a single byte, so data must stay below 128 bytes; from there on the
    // format needs a variable-length number. Order 0 puts the event ahead of notes at the same
    // tick.
    void Meta(uint32_t tick, int type, const std::string& data) {
        std::string b;
        b += static_cast<char>(0xFF);
        b += static_cast<char>(type);
        b += static_cast<char>(data.size());
        b += data;
        events.push_back({tick, 0, b});
    }
    void Name(const std::string& name) { Meta(0, 0x03, name); }
    // Everything lands at tick 0 with order 0, so the channel is ready before its first note.
    // Controllers 7, 10, 91 and 93 are volume, pan, reverb and chorus. The drum channel gets no
    // program change, so its program argument has no effect.
    void Setup(int ch, int program, int volume, int pan, int reverb, int chorus) {
        if (ch != kDrums) Add(0, 0, {0xC0 | ch, program});
        Add(0, 0, {0xB0 | ch, 7, volume});
        Add(0, 0, {0xB0 | ch, 10, pan});
        Add(0, 0, {0xB0 | ch, 91, reverb});
        Add(0, 0, {0xB0 | ch, 93, chorus});
    }
    // The length must be above zero: at one tick the note-off sorts before the note-on, and the
    // key would be left sounding. Key and velocity must stay within 0 to 127, as MIDI data bytes
    // have seven bits.
    void Note(int ch, uint32_t tick, uint32_t length, int key, int velocity) {
        Add(tick, 2, {0x90 | ch, key, velocity});
        Add(tick + length, 1, {0x80 | ch, key, 0});
    }
};

// Writes a MIDI variable-length number: seven bits a byte, highest group first, the top bit set on
// all but the last. The groups come out lowest first, so they are collected in tmp and copied
// backwards. 480 becomes 0x83 0x60 (3 * 128 + 96). Five bytes hold any 32-bit value.
void PutVar(std::string& b, uint32_t v) {
    char tmp[5];
    int n = 0;
    tmp[n++] = static_cast<char>(v & 0x7F);
    while (v >>= 7) tmp[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n) b += tmp[--n];
}

// MIDI chunk fields are big-endian: 480 in two bytes is 01 E0.
void PutBE(std::string& b, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Every track ends at `end`, so a looping player restarts exactly on the bar.
std::string Smf(std::vector<Track>& tracks, uint32_t end) {
    // The header holds its length of 6, format 1, the track count and the ticks a quarter.
    std::string out = "MThd";
    PutBE(out, 6, 4);
    PutBE(out, 1, 2);
    PutBE(out, static_cast<uint32_t>(tracks.size()), 2);
    PutBE(out, kQuarter, 2);
    for (Track& t : tracks) {
        // A note-off must precede a note-on at the same tick, or a repeated key would be silenced
        // as it starts. The stable sort keeps equal events in the order they were added, so set-up
        // messages stay in sequence. It reorders the caller's tracks in place.
        std::stable_sort(t.events.begin(), t.events.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        std::string body;
        uint32_t now = 0;
        for (const Event& e : t.events) {
            // An event exactly at the end is allowed. One beyond it would make end - now wrap
            // round below, since the ticks are unsigned, so the generator stops instead.
            if (e.tick > end) {
                std::fprintf(stderr, "event past the end of the tune\n");
                std::exit(1);
            }
            PutVar(body, e.tick - now);
            body += e.bytes;
            now = e.tick;
        }
        // The last delta carries the track from its final event to the common end.
        PutVar(body, end - now);
        // The end-of-track event is FF 2F 00. The zero is added on its own because appending a C
        // string stops at its terminator.
        body += "\xFF\x2F";
        body += '\0';
        out += "MTrk";
        // The chunk length comes before the data, so the body is built in full first.
        PutBE(out, static_cast<uint32_t>(body.size()), 4);
        out += body;
    }
    return out;
}

// Turns a note name into a MIDI key number, with C4 as 60. The letter must be a capital A to G, as
// it indexes the table directly. "G#4" gives 7 + 1 = 8, then 12 * (4 + 1) + 8 = 68.
int Key(const std::string& name) {
    static const int pcs[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int pc = pcs[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#')
        ++pc, ++i;
    else if (name[i] == 'b')
        --pc, ++i;
    return 12 * (std::atoi(name.c_str() + i) + 1) + pc;
}

// Plays a phrase such as "E5:8 G5:8 C6:4. r:4" from `tick`: pitch (or r for a
// rest), then the note value (4 a quarter, 8 an eighth, ...), a dot adds half.
// Returns the tick after the phrase.
uint32_t Phrase(Track& t, int ch, uint32_t tick, const std::string& text, int velocity,
                int shift = 0, uint32_t release = 40) {
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) break;
        size_t endTok = text.find(' ', pos);
        if (endTok == std::string::npos) endTok = text.size();
        const std::string tok = text.substr(pos, endTok - pos);
        pos = endTok;
        const size_t colon = tok.find(':');
        // The number after the colon must not be zero, as it divides a whole note of 1920 ticks.
        // atoi stops at a dot: "C6:4." first gives 480, and the next line makes it 720.
        uint32_t len = 4 * kQuarter / static_cast<uint32_t>(std::atoi(tok.c_str() + colon + 1));
        if (tok.back() == '.') len += len / 2;
        if (tok[0] != 'r') {
            // The key is let go early so that repeated notes stay separate. An eighth of 240 with
            // a release of 60 sounds for 180. A note no longer than two releases sounds for three
            // quarters of its value, so the gap cannot swallow it.
            const uint32_t gate = len > 2 * release ? len - release : len * 3 / 4;
            t.Note(ch, tick, gate, Key(tok.substr(0, colon)) + shift, velocity);
        }
        // Time moves on by the full value, not the shortened gate, so the phrase keeps to the
        // beat; a rest does only this.
        tick += len;
    }
    return tick;
}

// A chord from its symbol: C, Am, G7, Dm ...
struct Chord {
    int root;  // pitch class
    // Semitones above the root, for example 0 3 7 for a minor triad.
    std::vector<int> tones;
};

// Only the letter and its sharp or flat go to Key, with octave 0 appended, so the 7 of "G7" is not
// taken for an octave. "Am" becomes "A0", key 21, and 21 % 12 leaves pitch class 9.
Chord ParseChord(const std::string& s) {
    Chord c{Key(s.substr(0, s.size() > 1 && (s[1] == '#' || s[1] == 'b') ? 2 : 1) + "0") % 12, {}};
    const bool minor = s.find('m') != std::string::npos;
    c.tones = {0, minor ? 3 : 4, 7};
    // 10 semitones is the minor seventh, as in a dominant chord such as G7.
    if (s.find('7') != std::string::npos) c.tones.push_back(10);
    return c;
}

// Close voicing: every chord tone once, inside [low, low + 12).
std::vector<int> Voicing(const Chord& c, int low) {
    std::vector<int> keys;
    for (int iv : c.tones) {
        // The remainder of a negative number is negative in C++, hence the added 12 and second
        // modulo. For Am with low 55, the root gives 9 - 55 = -46, remainder -10, then 2, so key
        // 57; the whole chord is 57 60 64.
        int k = low + ((c.root + iv - low) % 12 + 12) % 12;
        keys.push_back(k);
    }
    // Sorted upwards whatever the inversion, which the arpeggio in MainTune relies on to rise.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The chord symbols of one bar: one or two, two meaning a change at beat 3.
std::vector<std::string> Split(const std::string& bar) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < bar.size()) {
        size_t e = bar.find(' ', pos);
        if (e == std::string::npos) e = bar.size();
        // Repeated spaces give empty pieces, which are dropped so they don't count as chords and
        // shorten the others.
        if (e > pos) out.push_back(bar.substr(pos, e - pos));
        pos = e + 1;
    }
    return out;
}

}  // namespace

// The main tune: 32 bars at 128 beats a minute, exactly one minute, in C.
// A theme, its answer, a lyrical middle in A minor, the theme in full; the
// last bar turns back to the first, so the loop is seamless.
std::string MainTune() {
    const char* chords[32] = {
        "C",  "Am", "F", "G", "C",  "Am", "Dm G", "C",     // A
        "C",  "Am", "F", "G", "C",  "Am", "F G",  "G7",    // A'
        "Am", "F",  "C", "G", "Am", "F",  "Dm",   "G7",    // B
        "C",  "Am", "F", "G", "C",  "Am", "Dm G", "C G7",  // A''
    };
    // Each string fills exactly one bar. The sections built from them must come to eight bars
    // each, because the Phrase calls below start them at fixed bars.
    const std::string theme[6] = {
        "E5:8 G5:8 C6:4 C6:8 B5:8 G5:4", "A5:4. G5:8 E5:8 C5:8 E5:4",
        "F5:8 A5:8 C6:4 A5:8 F5:8 A5:4", "G5:4. F5:8 D5:8 B4:8 D5:4",
        "E5:8 G5:8 C6:4 D6:8 C6:8 G5:4", "A5:8 C6:8 E6:4 D6:8 C6:8 A5:4",
    };
    const std::string a = theme[0] + " " + theme[1] + " " + theme[2] + " " + theme[3] + " " +
                          theme[4] + " " + theme[5];
    const std::string sectionA = a + " D6:8 C6:8 A5:8 F5:8 G5:8 A5:8 B5:8 D6:8 C6:4 G5:8 E5:8 C5:2";
    const std::string sectionA2 = theme[0] + " " + theme[1] + " " + theme[2] +
                                  " G5:4. A5:8 B5:8 C6:8 D6:4"
                                  " E6:8 D6:8 C6:4 G5:8 E5:8 C6:4"
                                  " A5:8 B5:8 C6:8 E6:8 D6:4 C6:4"
                                  " A5:8 G5:8 F5:8 A5:8 G5:4 B5:4"
                                  " D6:2. r:4";
    const std::string sectionB =
        "E5:4. A4:8 C5:4 E5:4"
        " F5:4. E5:8 C5:2"
        " G5:4. C5:8 E5:4 G5:4"
        " B5:4. A5:8 G5:2"
        " C6:4. B5:8 A5:4 E5:4"
        " F5:4 A5:4 C6:4 A5:4"
        " D6:4. C6:8 A5:4 F5:4"
        " B5:4 A5:8 G5:8 F5:4 D5:4";
    // The last bar runs down to B4 over the G7, which leads back to the C chord of bar one.
    const std::string sectionA3 = a +
                                  " D6:8 C6:8 A5:8 F5:8 G5:8 A5:8 B5:8 D6:8"
                                  " C6:4. G5:8 F5:8 E5:8 D5:8 B4:8";

    // These are channel numbers and must stay clear of kDrums. A track's index is one higher than
    // its channel, as track 0 holds the tempo.
    enum { Lead, Vibes, Bass, Piano, Pad, Glock };
    // Sized once: the references taken below would dangle if the vector grew.
    std::vector<Track> tracks(8);
    Track& conductor = tracks[0];
    conductor.Name("torvalune");
    // The time signature 4/4, its lower number stored as a power of two, then 24 MIDI clocks a
    // click and 8 thirty-seconds a quarter.
    conductor.Meta(0, 0x58, std::string("\x04\x02\x18\x08", 4));
    conductor.Meta(0, 0x51, std::string("\x07\x27\x0E", 3));  // 468750 us a quarter: 128 bpm
    Track& lead = tracks[1];
    Track& vibes = tracks[2];
    Track& bass = tracks[3];
    Track& piano = tracks[4];
    Track& pad = tracks[5];
    Track& glock = tracks[6];
    Track& drums = tracks[7];
    lead.Name("lead");
    // After the channel come program, volume, pan, reverb and chorus. Programs count from 0. Pan
    // 64 is the centre: the piano at 42 sits to the left, the strings at 86 to the right.
    lead.Setup(Lead, 80, 92, 64, 30, 20);  // square lead
    vibes.Name("vibraphone");
    vibes.Setup(Vibes, 11, 110, 54, 50, 10);
    bass.Name("bass");
    bass.Setup(Bass, 38, 108, 64, 10, 0);  // synth bass 1
    piano.Name("electric piano");
    piano.Setup(Piano, 4, 82, 42, 40, 30);
    pad.Name("strings");
    pad.Setup(Pad, 48, 72, 86, 70, 20);
    glock.Name("glockenspiel");
    glock.Setup(Glock, 9, 66, 80, 50, 0);
    drums.Name("drums");
    drums.Setup(kDrums, 0, 112, 64, 30, 0);

    // The lead rests in the middle section, where the vibraphone has the melody. For the last
    // section the glockenspiel doubles the lead an octave up, by the shift of 12, and more softly.
    Phrase(lead, Lead, 0, sectionA, 100, 0, 60);
    Phrase(lead, Lead, 8 * kBar, sectionA2, 100, 0, 60);
    Phrase(vibes, Vibes, 16 * kBar, sectionB, 104);
    Phrase(lead, Lead, 24 * kBar, sectionA3, 104, 0, 60);
    Phrase(glock, Glock, 24 * kBar, sectionA3, 72, 12, 60);

    for (int bar = 0; bar < 32; ++bar) {
        const uint32_t t0 = bar * kBar;
        const bool middle = bar >= 16 && bar < 24;
        const std::vector<std::string> syms = Split(chords[bar]);
        for (size_t h = 0; h < syms.size(); ++h) {
            const Chord c = ParseChord(syms[h]);
            // Two symbols halve the bar: in "Dm G" the G starts 960 ticks in.
            const uint32_t start =
                t0 + static_cast<uint32_t>(h) * (kBar / static_cast<uint32_t>(syms.size()));
            const uint32_t span = kBar / static_cast<uint32_t>(syms.size());
            // Folds each root into one octave starting at F, so the bass line never leaps out of
            // range: C gives 36 and E gives 40.
            const int root = 29 + ((c.root - 5) % 12 + 12) % 12;  // F1..E2
            const int fifth = root + 7;
            if (!middle) {
                // Bouncing octaves on eighths.
                const int pattern[4] = {root, root + 12, fifth, root + 12};
                // A full bar plays the four-note pattern twice, half a bar plays it once, so each
                // chord starts on its root.
                for (uint32_t e = 0; e < span / (kQuarter / 2); ++e)
                    bass.Note(Bass, start + e * kQuarter / 2, kQuarter / 2 - 50, pattern[e % 4],
                              e % 2 ? 88 : 108);
                // Off-beat stabs.
                for (uint32_t beat = 0; beat < span / kQuarter; ++beat)
                    for (int k : Voicing(c, 55))
                        piano.Note(Piano, start + beat * kQuarter + kQuarter / 2, 110, k,
                                   beat % 2 ? 70 : 78);
            } else {
                // Bass and arpeggio here fill a whole bar without regard to span, so the middle
                // bars must have one chord each; a second would overlap the first.
                bass.Note(Bass, start, kQuarter * 3 / 2 - 40, root, 104);
                bass.Note(Bass, start + kQuarter * 3 / 2, kQuarter / 2 - 40, root, 84);
                bass.Note(Bass, start + 2 * kQuarter, kQuarter - 40, fifth, 96);
                bass.Note(Bass, start + 3 * kQuarter, kQuarter - 40, root + 12, 92);
                // Rising arpeggio in quarters.
                const std::vector<int> v = Voicing(c, 57);
                for (uint32_t beat = 0; beat < 4; ++beat) {
                    // A triad has no fourth tone, so its lowest returns an octave up: Am plays 57
                    // 60 64 69. A seventh chord uses its own fourth tone.
                    const int k = beat < v.size() ? v[beat] : v[0] + 12;
                    piano.Note(Piano, start + beat * kQuarter, kQuarter - 30, k, 62);
                }
            }
            // Sustained strings from the answer on, softer in the theme.
            if (bar >= 8) {
                // The 20 ticks of silence let a key shared by two successive chords be struck
                // again.
                for (int k : Voicing(c, 52)) pad.Note(Pad, start, span - 20, k, middle ? 84 : 64);
            }
        }

        // Drums.
        const bool fill = bar % 8 == 7;
        // A crash opens each eight-bar section, a little softer where the quiet middle begins.
        if (bar % 8 == 0) drums.Note(kDrums, t0, 240, Crash, bar == 16 ? 90 : 104);
        if (!middle) {
            drums.Note(kDrums, t0, 120, Kick, 112);
            // 720 ticks in, the eighth after beat 2.
            drums.Note(kDrums, t0 + 3 * kQuarter / 2, 120, Kick, 90);
            drums.Note(kDrums, t0 + 2 * kQuarter, 120, Kick, 108);
            drums.Note(kDrums, t0 + kQuarter, 120, Snare, 100);
            // In a fill bar the hats stop after three beats, leaving the fourth to the toms.
            const uint32_t hats = fill ? 6 : 8;
            for (uint32_t e = 0; e < hats; ++e) {
                // The open hat falls on the last eighth of a section's fourth bar.
                const bool open = bar % 4 == 3 && !fill && e == 7;
                drums.Note(kDrums, t0 + e * kQuarter / 2, 100, open ? OpenHat : ClosedHat,
                           e % 2 ? 62 : 84);
            }
            if (!fill) {
                drums.Note(kDrums, t0 + 3 * kQuarter, 120, Snare, 104);
            } else {
                // Tom run down into the next phrase.
                const int toms[4] = {TomHigh, TomHiMid, TomMid, TomLow};
                // Four sixteenths, 120 ticks apart, growing from velocity 90 to 108.
                for (int k = 0; k < 4; ++k)
                    drums.Note(kDrums, t0 + 3 * kQuarter + k * kQuarter / 4, 100, toms[k],
                               90 + 6 * k);
                drums.Note(kDrums, t0 + 3 * kQuarter, 120, Snare, 96);
            }
        } else {
            drums.Note(kDrums, t0, 120, Kick, 104);
            drums.Note(kDrums, t0 + 2 * kQuarter, 120, Kick, 96);
            drums.Note(kDrums, t0 + kQuarter, 100, Stick, 84);
            for (uint32_t beat = 0; beat < 4; ++beat)
                drums.Note(kDrums, t0 + beat * kQuarter, 200, Ride, beat % 2 ? 66 : 80);
            if (!fill) {
                drums.Note(kDrums, t0 + 3 * kQuarter, 100, Stick, 84);
            } else {
                // A snare roll rising from 70 to 100 leads back into the full theme.
                for (int k = 0; k < 4; ++k)
                    drums.Note(kDrums, t0 + 3 * kQuarter + k * kQuarter / 4, 90, Snare,
                               70 + 10 * k);
            }
        }
    }
    return Smf(tracks, 32 * kBar);
}

// The game-over tune: a falling lament over a descending bass, slowing into
// a held A minor chord. About five seconds.
std::string GameOverTune() {
    std::vector<Track> tracks(5);
    Track& conductor = tracks[0];
    conductor.Name("game over");
    conductor.Meta(0, 0x58, std::string("\x04\x02\x18\x08", 4));
    conductor.Meta(0, 0x51, std::string("\x0A\xE6\x2C", 3));             // 714284 us: 84 bpm
    // In a format 1 file the tempo changes of this track slow the others too. The explicit length
    // matters here: the last data byte is zero and would otherwise be dropped as a terminator.
    conductor.Meta(2 * kQuarter, 0x51, std::string("\x0B\xB8\x00", 3));  // 768000: 78 bpm
    conductor.Meta(4 * kQuarter, 0x51, std::string("\x0D\x59\xF8", 3));  // 875000: 69 bpm
    Track& oboe = tracks[1];
    Track& strings = tracks[2];
    Track& cello = tracks[3];
    Track& drums = tracks[4];
    oboe.Name("oboe");
    oboe.Setup(0, 68, 104, 60, 60, 0);
    strings.Name("strings");
    strings.Setup(1, 48, 88, 76, 80, 20);
    cello.Name("cello");
    cello.Setup(2, 42, 100, 50, 60, 0);
    drums.Name("drums");
    drums.Setup(kDrums, 0, 90, 64, 70, 0);

    // The values add up to seven quarters, the length given to Smf below.
    Phrase(oboe, 0, 0, "E5:4 C5:8 B4:8 A4:4 G#4:4 A4:2.", 96, 0, 30);
    const char* chords[5] = {"Am", "F", "Dm", "E", "Am"};
    // The octaves are spelled out because a Chord holds only a pitch class; the notes are written
    // to follow the chords one for one.
    const int basses[5] = {Key("A2"), Key("F2"), Key("D2"), Key("E2"), Key("A1")};
    for (int i = 0; i < 5; ++i) {
        const uint32_t start = static_cast<uint32_t>(i) * kQuarter;
        // Four chords last a quarter each and the fifth is held for three, ending 60 ticks before
        // the tune does.
        const uint32_t length = i < 4 ? kQuarter - 20 : 3 * kQuarter - 60;
        for (int k : Voicing(ParseChord(chords[i]), 55))
            strings.Note(1, start, length, k, i < 4 ? 70 : 78);
        cello.Note(2, start, length, basses[i], 92);
    }
    // A slow heartbeat, then a soft cymbal under the last chord.
    drums.Note(kDrums, 0, 120, SoftKick, 70);
    drums.Note(kDrums, 2 * kQuarter, 120, SoftKick, 60);
    drums.Note(kDrums, 4 * kQuarter, 120, SoftKick, 54);
    drums.Note(kDrums, 4 * kQuarter, 400, Crash, 44);
    return Smf(tracks, 7 * kQuarter);
}

}  // namespace snd

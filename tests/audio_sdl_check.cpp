// The desktop audio through the real SDL2_mixer, on SDL's `disk` driver:
// everything the mixer plays lands in a raw file, which the tests measure.
// Each test is a timeline of requests that a post-mix hook makes at exact
// positions of the output, between two mixer buffers, so what is measured
// does not depend on how the test thread is scheduled; the driver's pace
// is set to run much faster than real time.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "audio/sound.h"
#include "desktop/playback_sdlmixer.h"
#include "desktop/system_desktop.h"
#include "desktop/tunes/loudness.h"
#include "platform/playback.h"
#include "platform/system.h"

namespace fs = std::filesystem;

// The system seam, recorded.
// Every path opened through fopen (FluidSynth's own way to open a
// soundfont), so a test can tell that it never opens one by its name.
std::vector<std::string> g_fopened;
extern "C" FILE* fopen(const char* path, const char* mode) {
    using Fopen = FILE* (*)(const char*, const char*);
    static const Fopen real = reinterpret_cast<Fopen>(dlsym(RTLD_NEXT, "fopen"));
    g_fopened.emplace_back(path ? path : "");
    return real(path, mode);
}

namespace {
std::vector<std::string> g_boxes;
std::vector<std::string> g_debug;
std::vector<std::string> g_failures;
}  // namespace
void SleepMs(int32_t ms) { SDL_Delay(static_cast<Uint32>(ms)); }
void DebugOutput(const char* line) { g_debug.emplace_back(line); }
void ShowMessageBox(const char* text, const char* caption, const char* details) {
    g_boxes.push_back(std::string(caption) + ": " + text + (details ? "\n\n" : "") +
                      (details ? details : ""));
}
void ReportFailure(const char* what, const char* path, const char* reason) {
    g_failures.push_back(std::string(what) + ": " + path + ": " + reason);
}

namespace {

constexpr int kRate = 44100;
constexpr int64_t kBuffer = 1024;      // frames per mixer callback
constexpr double kTuneSeconds = 60.0;  // 32 bars at 128 beats a minute
constexpr char kTestSoundfont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

int64_t Frames(double seconds) { return static_cast<int64_t>(seconds * kRate); }

// Interleaved stereo 16-bit output.
struct Output {
    std::vector<int16_t> s;
    int64_t frames() const { return static_cast<int64_t>(s.size() / 2); }
    double Rms(int64_t from, int64_t to) const {
        from = std::max<int64_t>(from, 0);
        to = std::min(to, frames());
        double sum = 0;
        for (int64_t i = 2 * from; i < 2 * to; ++i) sum += double(s[i]) * s[i];
        return to > from ? std::sqrt(sum / double(2 * (to - from))) / 32768.0 : 0.0;
    }
    int Peak(int64_t from, int64_t to) const {
        from = std::max<int64_t>(from, 0);
        to = std::min(to, frames());
        int p = 0;
        for (int64_t i = 2 * from; i < 2 * to; ++i) p = std::max(p, std::abs(int(s[i])));
        return p;
    }
    double Loudness(int64_t from, int64_t to) const {
        LoudnessMeter m;
        StartLoudness(m, kRate);
        std::vector<float> f;
        for (int64_t i = 2 * std::max<int64_t>(from, 0); i < 2 * std::min(to, frames()); ++i)
            f.push_back(float(s[size_t(i)]) / 32768.0f);
        AddLoudness(m, f.data(), int32_t(f.size() / 2));
        return IntegratedLoudness(m);
    }
    // How strongly each semitone from E2 to E7 sounds, per quarter second:
    // a fingerprint of a passage that chorus and reverb phases leave alone.
    std::vector<double> Pitches(int64_t from, int64_t n) const {
        std::vector<double> p;
        const int64_t window = Frames(0.25);
        for (int64_t w = from; w + window <= from + n; w += window) {
            for (int key = 40; key <= 100; ++key) {
                const double f = 440.0 * std::pow(2.0, (key - 69) / 12.0);
                const double c = 2.0 * std::cos(2.0 * M_PI * f / kRate);
                double s1 = 0, s2 = 0;
                for (int64_t i = w; i < w + window; ++i) {
                    const double s0 = double(s[2 * i]) + s[2 * i + 1] + c * s1 - s2;
                    s2 = s1;
                    s1 = s0;
                }
                p.push_back(std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)));
            }
        }
        return p;
    }
    // 1 when the passages at a and b sound alike, lower the more they differ.
    double Likeness(int64_t a, int64_t b, int64_t n) const {
        const std::vector<double> x = Pitches(a, n), y = Pitches(b, n);
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i < x.size(); ++i)
            xy += x[i] * y[i], xx += x[i] * x[i], yy += y[i] * y[i];
        return xy / std::sqrt(xx * yy);
    }
};

// The timeline, shared with the mixer thread.
struct Step {
    int64_t due;
    std::function<void()> request;
    int64_t frame;  // where it took effect: the first frame of the next buffer
};
std::vector<Step> g_steps;
std::atomic<size_t> g_nextStep{0};
std::atomic<int64_t> g_mixed{0};

// The timeline's first buffer carries this pattern instead of sound, so the
// output is found in the file by its content.
int16_t Sync(int64_t i, int side) {
    return static_cast<int16_t>(side ? (i * 7919) % 30011 : 12345);
}

void SDLCALL Conduct(void*, Uint8* stream, int len) {
    if (g_mixed == 0) {
        int16_t* s = reinterpret_cast<int16_t*>(stream);
        for (int64_t i = 0; i < len / 4; ++i) s[2 * i] = Sync(i, 0), s[2 * i + 1] = Sync(i, 1);
    }
    g_mixed += len / 4;
    for (size_t i = g_nextStep; i < g_steps.size() && g_steps[i].due <= g_mixed; i = ++g_nextStep) {
        g_steps[i].request();
        g_steps[i].frame = g_mixed;
    }
}

class AudioOut : public ::testing::Test {
protected:
    void SetUp() override {
        out_ = fs::temp_directory_path() / ("torvalune_audio_" + std::to_string(getpid()) + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as the mixer goes
        // One soundfont on every machine, so the tunes measure alike.
        if (fs::exists(kTestSoundfont)) setenv("SDL_SOUNDFONTS", kTestSoundfont, 1);
        ASSERT_EQ(chdir(TORVALUNE_SOURCE_DIR), 0);
        g_boxes.clear();
        g_debug.clear();
        g_failures.clear();
        g_steps.clear();
    }
    void TearDown() override {
        if (AudioIsUp()) ReleaseAudio();
        Mix_SetPostMix(nullptr, nullptr);
        fs::remove(out_);
        unsetenv("SDL_SOUNDFONTS");
        chdir(TORVALUNE_SOURCE_DIR);
    }

    void Start() {
        ASSERT_TRUE(InitAudio());
        DefineSounds();
        FinishSoundLoading();
    }
    // Requests `request` at `seconds` into the timeline; returns its handle.
    size_t At(double seconds, std::function<void()> request) {
        g_steps.push_back({Frames(seconds), std::move(request), -1});
        return g_steps.size() - 1;
    }
    static int64_t Frame(size_t step) { return g_steps[step].frame; }

    // Runs the timeline for `seconds` of output, stops the audio and reads
    // back what it played, indexed like the steps' frames (the first buffer,
    // which carried the pattern, reads as silence).
    Output Run(double seconds) {
        g_mixed = 0;
        g_nextStep = 0;
        Mix_SetPostMix(Conduct, nullptr);
        while (g_nextStep < g_steps.size() || g_mixed < Frames(seconds)) SDL_Delay(1);
        ReleaseAudio();
        Mix_SetPostMix(nullptr, nullptr);
        EXPECT_EQ(SoundAt(SndVanish), nullptr);  // the table is empty again
        std::ifstream f(out_, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
        const int16_t* file = reinterpret_cast<const int16_t*>(bytes.data());
        const int64_t frames = int64_t(bytes.size() / 4);
        int64_t sync = 0;
        const auto synced = [&](int64_t at) {
            for (int64_t i = 0; i < kBuffer; ++i)
                if (at + i >= frames || file[2 * (at + i)] != Sync(i, 0) ||
                    file[2 * (at + i) + 1] != Sync(i, 1))
                    return false;
            return true;
        };
        while (sync < frames && !synced(sync)) ++sync;
        EXPECT_LT(sync, frames) << "the timeline's first buffer is not in the output";
        Output o;
        const int64_t n = std::min<int64_t>(g_mixed, frames - sync);
        o.s.assign(file + 2 * sync, file + 2 * (sync + std::max<int64_t>(n, 0)));
        std::fill(o.s.begin(), o.s.begin() + std::min<int64_t>(2 * kBuffer, o.s.size()), 0);
        return o;
    }

    fs::path out_;
};

// The samples that differ between two passages of n frames.
int64_t Differing(const Output& a, int64_t at, const Output& b, int64_t bt, int64_t n) {
    int64_t d = 0;
    for (int64_t i = 0; i < 2 * n; ++i) d += a.s[size_t(2 * at + i)] != b.s[size_t(2 * bt + i)];
    return d;
}

TEST_F(AudioOut, EverySlotSoundsWhenPlayedAndEndsByItself) {
    Start();
    EXPECT_TRUE(g_boxes.empty());
    size_t step[17] = {};
    double t = 0.2;
    for (int32_t slot = 1; slot <= 16; ++slot) {
        if (slot == SndMainTune) continue;
        step[slot] = At(t, [slot] { PlaySound(slot); });
        t += slot == SndGameOverTune ? 9.0 : 1.0;
    }
    step[SndMainTune] = At(t, [] { PlaySound(SndMainTune); });
    At(t + 1.0, [] { StopSound(SndMainTune); });
    Output o = Run(t + 1.2);
    for (int32_t slot = 1; slot <= 16; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const int64_t at = Frame(step[slot]);
        EXPECT_GT(o.Peak(at, at + Frames(0.15)), 2000);
        // Nothing before it: the sound before has ended by itself.
        EXPECT_EQ(o.Peak(at - Frames(0.1), at), 0);
    }
}

// Requests of one slot in one tick sound once; in later ticks they overlap,
// up to three copies, the oldest giving way to the newest.
TEST_F(AudioOut, OneSlotSoundsOnceATickAndOverlapsAcrossTicks) {
    Start();
    const auto crash = [] {
        BeginAudioTick();
        PlaySound(SndPlayerDies);
    };
    const size_t once = At(0.1, crash);
    const size_t fiveInATick = At(1.1, [] {
        BeginAudioTick();
        for (int i = 0; i < 5; ++i) PlaySound(SndPlayerDies);
    });
    const size_t first = At(2.1, crash);
    const size_t second = At(2.13, crash);
    // Four in four ticks, each a buffer or two apart: the first gives way
    // to the fourth; and the last three alone, later by whole buffers.
    const auto chime = [] {
        BeginAudioTick();
        PlaySound(SndVanish);
    };
    const auto buffers = [](int n) { return double(n * kBuffer) / kRate; };
    size_t four[4], three[3];
    for (int i = 0; i < 4; ++i) four[i] = At(buffers(140 + 2 * i), chime);
    for (int i = 1; i < 4; ++i) three[i - 1] = At(buffers(180 + 2 * i), chime);
    Output o = Run(5.2);
    ASSERT_LT(Frame(second) - Frame(first), Frames(0.05));
    const auto rms = [&](size_t step, double from, double to) {
        return o.Rms(Frame(step) + Frames(from), Frame(step) + Frames(to));
    };
    EXPECT_NEAR(rms(fiveInATick, 0, 0.8) / rms(once, 0, 0.8), 1.0, 0.01);
    EXPECT_EQ(Differing(o, Frame(fiveInATick), o, Frame(once), Frames(0.8)), 0);
    // Staggered, the first copy still sounds under the second; a restart
    // would have cut it off.
    const double tail = rms(second, 0, 0.5), alone = rms(once, 0, 0.5);
    EXPECT_GT(tail * tail / (alone * alone), 1.4);
    // Once the first has faded (within a buffer), the four sound as the
    // last three alone: at most three copies at once.
    const int64_t faded = Frame(four[3]) + kBuffer;
    EXPECT_EQ(Frame(three[2]) - Frame(four[3]), 40 * kBuffer);
    EXPECT_GT(o.Peak(faded, faded + Frames(0.2)), 3000);
    EXPECT_EQ(Differing(o, faded, o, faded + 40 * kBuffer, Frames(0.3)), 0);
    EXPECT_GT(o.Peak(Frame(four[0]), Frame(four[3])), 3000);
}

TEST_F(AudioOut, StoppingTheTuneSilencesItAtOnceAndTheGameOverTunePlaysOnce) {
    Start();
    const size_t start = At(0.1, [] { PlaySound(SndMainTune); });
    const size_t stop = At(1.1, [] { StopSound(SndMainTune); });
    At(1.6, [] { StopSound(SndMainTune); });  // not playing: no effect
    const size_t over = At(1.6, [] { PlaySound(SndGameOverTune); });
    At(2.6, [] { StopSound(SndMainTune); });  // stops only its own tune
    Output o = Run(11.6);
    EXPECT_GT(o.Rms(Frame(start), Frame(stop)), 0.02);
    EXPECT_EQ(o.Peak(Frame(stop), Frame(over)), 0);
    EXPECT_GT(o.Rms(Frame(over), Frame(over) + Frames(3.0)), 0.01);
    // About five seconds, then it ends by itself.
    EXPECT_GT(o.Peak(Frame(over) + Frames(4.0), Frame(over) + Frames(5.0)), 500);
    EXPECT_EQ(o.Peak(Frame(over) + Frames(9.0), o.frames()), 0);
}

TEST_F(AudioOut, MuteSilencesWhileTheTuneMovesOnAndReplayRestartsIt) {
    Start();
    const size_t first = At(0.1, [] { PlaySound(SndMainTune); });
    const size_t mute = At(1.6, MuteAudio);
    At(1.9, [] { PlaySound(SndVanish); });  // effects are muted too
    const size_t unmute = At(3.1, UnmuteAudio);
    const size_t again = At(4.6, [] { PlaySound(SndMainTune); });
    Output o = Run(9.6);

    EXPECT_EQ(o.Peak(Frame(mute), Frame(unmute)), 0);
    EXPECT_GT(o.Rms(Frame(unmute), Frame(again)), 0.02);
    // Playing the tune again starts it from the top.
    EXPECT_GT(o.Likeness(Frame(again), Frame(first), Frames(1.0)), 0.9);
    // After unmuting, the tune is where it would be had it been heard all
    // along, not where it was when muted.
    const int64_t heard = Frame(unmute) + kBuffer;
    const int64_t moved = Frame(again) + (heard - Frame(first));
    const int64_t paused = moved - (Frame(unmute) - Frame(mute));
    EXPECT_GT(o.Likeness(heard, moved, Frames(1.0)), 0.9);
    EXPECT_LT(o.Likeness(heard, paused, Frames(1.0)), 0.7);
}

// The player's volumes: the tune's level halves at 50 % (the same passage,
// played again from the top), an effect's peak halves, 0 % is silence.
TEST_F(AudioOut, TheVolumesScaleTheTuneAndTheEffects) {
    Start();
    const size_t full = At(0.1, [] { PlaySound(SndMainTune); });
    const size_t half = At(2.1, [] {
        SetMusicVolume(50);
        PlaySound(SndMainTune);
    });
    const size_t none = At(4.1, [] { SetMusicVolume(0); });
    const auto effect = [](int percent) {
        return [percent] {
            SetEffectsVolume(percent);
            BeginAudioTick();
            PlaySound(SndVanish);
        };
    };
    const size_t loud = At(5.1, effect(100));
    const size_t soft = At(6.1, effect(50));
    const size_t silent = At(7.1, effect(0));
    Output o = Run(8.0);
    const double ratio = o.Rms(Frame(half), Frame(half) + Frames(1.5)) /
                         o.Rms(Frame(full), Frame(full) + Frames(1.5));
    EXPECT_NEAR(ratio, 0.5, 0.03);
    EXPECT_EQ(o.Peak(Frame(none) + kBuffer, Frame(loud)), 0);
    const int peak = o.Peak(Frame(loud), Frame(loud) + Frames(0.5));
    EXPECT_GT(peak, 3000);
    EXPECT_NEAR(double(o.Peak(Frame(soft), Frame(soft) + Frames(0.5))) / peak, 0.5, 0.01);
    EXPECT_EQ(o.Peak(Frame(silent), Frame(silent) + Frames(0.8)), 0);
    SetMusicVolume(100);
}

// The player's soundfont, chosen before start-up or changed while a tune
// plays (here the same font under another name, so that it stays small).
TEST_F(AudioOut, AChosenSoundfontPlaysTheTunesAtOnce) {
    if (!fs::exists(kTestSoundfont)) GTEST_SKIP() << "no " << kTestSoundfont;
    const fs::path other =
        fs::temp_directory_path() / ("torvalune_font_" + std::to_string(getpid()));
    fs::create_symlink(kTestSoundfont, other);
    unsetenv("SDL_SOUNDFONTS");
    EXPECT_FALSE(ChooseSoundfont(kTestSoundfont));  // the start-up loads it
    Start();
    At(0.1, [] { PlaySound(SndMainTune); });
    bool changed = false, cut = false;
    const size_t change = At(1.1, [&] {
        changed = ChooseSoundfont(other.c_str());
        cut = SoundfontIsCut();
    });
    Output o = Run(2.5);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(cut);
    // The tune goes on, from its top again.
    EXPECT_GT(o.Rms(Frame(change) + kBuffer, Frame(change) + Frames(1.0)), 0.02);
    EXPECT_TRUE(g_failures.empty()) << g_failures[0];
    ChooseSoundfont("");
    fs::remove(other);
}

TEST_F(AudioOut, ATuneRequestedAfterAnotherStartsAsItDoesFirst) {
    Start();
    const size_t first = At(0.1, [] { PlaySound(SndMainTune); });
    const size_t over = At(3.1, [] { PlaySound(SndGameOverTune); });
    const size_t again = At(5.1, [] { PlaySound(SndMainTune); });
    const size_t overAgain = At(8.1, [] { PlaySound(SndGameOverTune); });
    Output o = Run(10.2);
    // Each starts as it did the first time: with all its instruments, its
    // first notes not cut off by the tune before. (Not sample for sample:
    // the synth's events fall on its blocks of 64 frames from another phase,
    // and the reset leaves the tune before a short tail.)
    for (const auto& [a, b, seconds] : {std::tuple{first, again, 2.0}, {over, overAgain, 1.5}}) {
        const double before = o.Rms(Frame(a), Frame(a) + Frames(seconds));
        EXPECT_GT(before, 0.01);
        EXPECT_NEAR(o.Rms(Frame(b), Frame(b) + Frames(seconds)) / before, 1.0, 0.2);
        EXPECT_GT(o.Likeness(Frame(a), Frame(b), Frames(seconds)), 0.97);
    }
}

// Every General MIDI soundfont the test packages install.
constexpr const char* kGmSoundfonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3",
};

// A standard MIDI file of 96 ticks a quarter at 120 a minute (a tick is
// 5.2 ms), its tracks given as events with their deltas.
std::string MidiFile(const std::vector<std::vector<uint8_t>>& tracks) {
    std::string f("MThd\0\0\0\6\0\1\0", 11);
    f += char(tracks.size());
    f += std::string("\0\140", 2);
    for (std::vector<uint8_t> t : tracks) {
        t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
        const uint32_t n = uint32_t(t.size());
        f += "MTrk";
        for (int shift = 24; shift >= 0; shift -= 8) f += char(n >> shift);
        f.append(t.begin(), t.end());
    }
    return f;
}

class CutAgainstWhole : public AudioOut {
protected:
    // What the timeline plays with the font cut and with it whole, the
    // frames where its steps took effect in each.
    struct Heard {
        Output out[2];
        std::vector<int64_t> frames[2];
        bool cut = false;
    };
    Heard Play(const char* font, const std::function<void()>& timeline, double seconds) {
        Heard h;
        for (int whole = 0; whole < 2; ++whole) {
            setenv("SDL_SOUNDFONTS", font, 1);
            g_steps.clear();
            SetWholeSoundfont(whole == 1);
            Start();
            SetWholeSoundfont(false);
            if (whole == 0) h.cut = SoundfontIsCut();
            EXPECT_FALSE(whole == 1 && SoundfontIsCut());
            timeline();
            h.out[whole] = Run(seconds);
            for (const Step& st : g_steps) h.frames[whole].push_back(st.frame);
        }
        return h;
    }
};

// Both tunes over their whole length, the looping one over two passes,
// sample for sample as from the whole font, with every font.
TEST_F(CutAgainstWhole, TheTunesSoundAsFromTheWholeSoundfontWithEveryFont) {
    constexpr double kOverSeconds = 13.0;
    for (const char* font : kGmSoundfonts) {
        SCOPED_TRACE(font);
        if (!fs::exists(font)) {
            ADD_FAILURE() << "not installed (scripts/packages-test.txt)";
            continue;
        }
        const double overAt = 0.1 + 2 * kTuneSeconds + 0.5;
        const Heard h = Play(
            font,
            [&] {
                At(0.1, [] { PlaySound(SndMainTune); });
                At(overAt, [] { PlaySound(SndGameOverTune); });
            },
            overAt + kOverSeconds);
        EXPECT_TRUE(h.cut);
        const int64_t lengths[] = {Frames(overAt - 0.1), Frames(kOverSeconds)};
        for (int t = 0; t < 2; ++t) {
            SCOPED_TRACE(t ? "the game-over tune" : "the main tune");
            const int64_t a = h.frames[0][t], b = h.frames[1][t];
            EXPECT_GT(h.out[1].Rms(a, a + Frames(4.0)), 0.01);
            EXPECT_EQ(Differing(h.out[0], a, h.out[1], b, lengths[t]), 0);
            // As loud with every font: one pass of each.
            const double lufs = h.out[0].Loudness(a, a + (t ? lengths[t] : Frames(kTuneSeconds)));
            std::printf("%s, %s: %.1f LUFS\n", font, t ? "game over" : "main tune", lufs);
            EXPECT_NEAR(lufs, kTuneLoudness, 1.0);
        }
    }
}

// Tunes laid out as no shipped tune is, each played in the main tune's
// place over two passes: the cut sounds them as the whole font does.
TEST_F(CutAgainstWhole, AnyTuneLayoutSoundsAsFromTheWholeSoundfont) {
    struct Case {
        const char* what;
        std::string file;
        bool cut;  // false: the font is kept whole, the order being unsure
    };
    const Case cases[] = {
        {"the program in one track, the notes in another",
         MidiFile(
             {{0x00, 0xC0, 0x50}, {0x00, 0x90, 0x30, 0x60, 0x60, 0x80, 0x30, 0x00, 0x00, 0x90, 0x54,
                                   0x60, 0x60, 0x80, 0x54, 0x00, 0x81, 0x40, 0x90, 0x3C, 0x00}}),
         true},
        {"a bank select after the program change",
         MidiFile({{0x00, 0xC0, 0x50, 0x00, 0xB0, 0x00, 0x08, 0x00, 0x90, 0x40, 0x60,
                    0x60, 0x80, 0x40, 0x00, 0x00, 0xC0, 0x11, 0x00, 0x90, 0x48, 0x60,
                    0x60, 0x80, 0x48, 0x00, 0x81, 0x40, 0x90, 0x3C, 0x00}}),
         true},
        {"a late program change that carries into the next pass",
         MidiFile({{0x00, 0x90, 0x24, 0x60, 0x60, 0x80, 0x24, 0x00, 0x00, 0x90, 0x60,
                    0x60, 0x60, 0x80, 0x60, 0x00, 0x00, 0xC0, 0x0B, 0x00, 0x90, 0x3C,
                    0x60, 0x60, 0x80, 0x3C, 0x00, 0x60, 0x90, 0x3C, 0x00}}),
         true},
        {"the program and a note of two tracks a tick apart at a fast tempo",
         MidiFile({{0x00, 0xFF, 0x51, 0x03, 0x00, 0xF4, 0x24, 0x00, 0xC0, 0x50, 0x98, 0x00, 0x90,
                    0x3C, 0x00},
                   {0x01, 0x90, 0x30, 0x60, 0x90, 0x66, 0x80, 0x30, 0x00}}),
         false},
    };
    const fs::path dir = fs::temp_directory_path() / ("torvalune_tune_" + std::to_string(getpid()));
    for (const char* font : kGmSoundfonts) {
        if (!fs::exists(font)) continue;  // told by the test above
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(font) + ": " + c.what);
            fs::remove_all(dir);
            fs::create_directories(dir / "data");
            for (const auto& e : fs::directory_iterator(fs::path(TORVALUNE_SOURCE_DIR) / "data"))
                fs::copy_file(e.path(), dir / "data" / e.path().filename());
            std::ofstream(dir / "data" / "torvalune.mid", std::ios::binary | std::ios::trunc)
                << c.file;
            ASSERT_EQ(chdir(dir.c_str()), 0);
            const Heard h = Play(
                font, [&] { At(0.1, [] { PlaySound(SndMainTune); }); }, 5.0);
            EXPECT_EQ(h.cut, c.cut);
            const int64_t a = h.frames[0][0], b = h.frames[1][0];
            // Both passes sound (2 s each, the notes in their first 1.5 s).
            for (double pass : {0.0, 2.0})
                EXPECT_GT(h.out[1].Rms(a + Frames(pass), a + Frames(pass + 1.5)), 0.003) << pass;
            EXPECT_EQ(Differing(h.out[0], a, h.out[1], b, Frames(4.5)), 0);
        }
    }
    chdir(TORVALUNE_SOURCE_DIR);
    fs::remove_all(dir);
}

TEST_F(AudioOut, TheTuneLoopsSeamlesslyPastItsEnd) {
    Start();
    const size_t start = At(0.1, [] { PlaySound(SndMainTune); });
    Output o = Run(kTuneSeconds + 4.0);
    const int64_t end = Frame(start) + Frames(kTuneSeconds);
    // No gap around the loop point.
    for (int64_t t = end - Frames(1.0); t < end + Frames(1.0); t += Frames(0.1)) {
        SCOPED_TRACE("at " + std::to_string(double(t - Frame(start)) / kRate) + " s");
        EXPECT_GT(o.Rms(t, t + Frames(0.1)), 0.005);
    }
    // And what follows is the opening again.
    EXPECT_GT(o.Likeness(end, Frame(start), Frames(2.0)), 0.9);
}

// Broken files and special files in a sound file's place: each is refused
// at load with its slot's one box and a line naming it, nothing blocks, and
// only its slot is silent.
TEST_F(AudioOut, ABrokenFileShowsItsMessageAndLeavesOnlyItsSlotSilent) {
    constexpr char kLoadBox[] = "Error: セグメント作成（ファイルをロード）に失敗";
    constexpr char kMidiBox[] =
        "Error: スタンダードMIDIファイルの場合は、パラメータを設定するに失敗";
    const auto write = [](const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    struct Case {
        const char* what;
        const char* file;
        int32_t slot;
        const char* box;
        const char* reason;
        std::function<void(const fs::path&)> plant;  // none: the file is missing
    };
    const Case cases[] = {
        {"missing", "open13.wav", SndVanish, kLoadBox, "No such file or directory", nullptr},
        {"a wave file as a tune", "gameover.mid", SndGameOverTune, kMidiBox,
         "not a standard MIDI file that can be read",
         [](const fs::path& p) { fs::copy_file(p.parent_path() / "puu03.wav", p); }},
        {"a tune of only its track's end", "torvalune.mid", SndMainTune, kMidiBox,
         "a MIDI file without a note",
         [&](const fs::path& p) {
             write(p, std::string("MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\4\0\377\57\0", 26));
         }},
        {"a directory", "gameover.mid", SndGameOverTune, kLoadBox, "not a regular file",
         [](const fs::path& p) { fs::create_directory(p); }},
        {"a FIFO", "open13.wav", SndVanish, kLoadBox, "not a regular file",
         [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"a link to /dev/zero", "open13.wav", SndVanish, kLoadBox, "not a regular file",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a wave of 300 MB", "open13.wav", SndVanish, kLoadBox, "larger than 4194304 bytes",
         [&](const fs::path& p) {
             write(p, std::string("RIFF\xff\xff\xff\x7fWAVE", 12));
             fs::resize_file(p, 300u << 20);
         }},
        {"a MIDI file as a wave", "open13.wav", SndVanish, kLoadBox, "not a wave file",
         [](const fs::path& p) { fs::copy_file(p.parent_path() / "gameover.mid", p); }},
    };
    const fs::path dir = fs::temp_directory_path() / ("torvalune_data_" + std::to_string(getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        for (const auto& e : fs::directory_iterator(fs::path(TORVALUNE_SOURCE_DIR) / "data"))
            if (e.path().filename() != c.file)
                fs::copy_file(e.path(), dir / "data" / e.path().filename());
        if (c.plant) c.plant(dir / "data" / c.file);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        g_boxes.clear();
        g_failures.clear();
        g_steps.clear();
        Start();
        // The box names the file; stderr says why.
        const std::string path = (fs::current_path() / "data" / c.file).string();
        EXPECT_EQ(g_boxes, std::vector<std::string>{std::string(c.box) + "\n\n" + path});
        EXPECT_EQ(g_failures,
                  std::vector<std::string>{"cannot load a sound file: " + path + ": " + c.reason});
        ASSERT_NE(SoundAt(c.slot), nullptr);  // defined, but silent
        const int32_t slot = c.slot;
        const int32_t tune = slot == SndMainTune ? SndGameOverTune : SndMainTune;
        const size_t broken = At(0.1, [slot] { PlaySound(slot); });
        const size_t other = At(0.6, [] { PlaySound(SndScoreItem); });
        const size_t music = At(1.1, [tune] { PlaySound(tune); });
        Output o = Run(1.6);
        EXPECT_EQ(o.Peak(Frame(broken), Frame(other)), 0);
        EXPECT_GT(o.Peak(Frame(other), Frame(music)), 2000);
        EXPECT_GT(o.Peak(Frame(music), o.frames()), 2000);
    }
    chdir(TORVALUNE_SOURCE_DIR);
    fs::remove_all(dir);
}

// Started from a directory without the sound files: one box for all of them.
TEST_F(AudioOut, WithoutTheSoundFilesOneBoxListsThemAll) {
    const fs::path dir = fs::temp_directory_path() / ("torvalune_none_" + std::to_string(getpid()));
    fs::create_directories(dir);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    Start();
    std::string list;
    for (int32_t slot = 1; slot <= 16; ++slot) {
        const std::string path = (fs::current_path() / SoundAt(slot)->fileName).string();
        list += (slot > 1 ? "\n" : "") + path;
        ASSERT_EQ(g_failures.size(), size_t(16));
        EXPECT_EQ(g_failures[slot - 1],
                  "cannot load a sound file: " + path + ": No such file or directory");
    }
    EXPECT_EQ(g_boxes, std::vector<std::string>{
                           "Error: セグメント作成（ファイルをロード）に失敗\n\n" + list});
    chdir(TORVALUNE_SOURCE_DIR);
    fs::remove_all(dir);
}

TEST_F(AudioOut, WithoutASoundfontTheTunesAreSilentAfterOneDebugLine) {
    setenv("SDL_SOUNDFONTS", "/nonexistent/none.sf2", 1);
    Start();
    EXPECT_TRUE(g_boxes.empty());
    ASSERT_EQ(g_debug.size(), 1u);
    EXPECT_NE(g_debug[0].find("soundfont"), std::string::npos);
    EXPECT_EQ(g_failures, std::vector<std::string>{"cannot load the soundfont for the tunes: "
                                                   "/nonexistent/none.sf2: No such file or "
                                                   "directory"});
    const size_t tune = At(0.1, [] { PlaySound(SndMainTune); });
    const size_t effect = At(0.6, [] { PlaySound(SndVanish); });
    Output o = Run(1.1);
    EXPECT_EQ(o.Peak(Frame(tune), Frame(effect)), 0);
    EXPECT_GT(o.Peak(Frame(effect), o.frames()), 3000);
}

// The soundfont is read only through the descriptor the program opened
// after its checks: FluidSynth opening the name again could meet another
// file (a FIFO swapped in would block it for ever).
TEST_F(AudioOut, FluidSynthNeverOpensTheSoundfontByItsName) {
    const fs::path dir = fs::temp_directory_path() / ("torvalune_sf_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string notAFont = (dir / "not-a-font.sf2").string();
    std::ofstream(notAFont) << "RIFF, but no soundfont\n";
    std::vector<std::string> fonts = {notAFont};
    if (fs::exists(kTestSoundfont)) fonts.push_back(kTestSoundfont);
    for (const std::string& font : fonts) {
        SCOPED_TRACE(font);
        setenv("SDL_SOUNDFONTS", font.c_str(), 1);
        g_fopened.clear();
        g_failures.clear();
        Start();
        ReleaseAudio();
        for (const std::string& opened : g_fopened) EXPECT_NE(opened, font);
        EXPECT_EQ(g_failures.empty(), font != notAFont);
    }
    fs::remove_all(dir);
}

TEST_F(AudioOut, AFailedStartShowsItsMessageAndLeavesAudioDown) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_FALSE(InitAudio());
    // With the way to play silently beneath it, and SDL's reason on stderr.
    EXPECT_EQ(g_boxes,
              std::vector<std::string>{"Error: COMの初期化に失敗\n\nTo play without sound, "
                                       "start torvalune with --no-sound (or with "
                                       "SDL_AUDIODRIVER=dummy)."});
    ASSERT_EQ(g_failures.size(), 1u);
    EXPECT_TRUE(g_failures[0].starts_with("cannot open the audio device: no_such_driver: "))
        << g_failures[0];
    EXPECT_FALSE(AudioIsUp());
    DefineSounds();
    EXPECT_EQ(SoundAt(SndVanish), nullptr);
    ReleaseAudio();
}

}  // namespace

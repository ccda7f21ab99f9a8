// The desktop audio through the real SDL2_mixer, on SDL's `disk` driver:
// everything the mixer plays lands in a raw file, which the tests measure.
// A post-mix hook counts the frames mixed so far, so each request is marked
// at a position of the output; the driver's own pace is set to run faster
// than real time.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/playback.h"
#include "audio/sound.h"
#include "shell/system.h"

namespace fs = std::filesystem;

// The system seam, recorded.
namespace {
std::vector<std::string> g_boxes;
std::vector<std::string> g_debug;
}  // namespace
uint32_t ClockMs() { return SDL_GetTicks(); }
void SleepMs(int32_t ms) { SDL_Delay(static_cast<Uint32>(ms)); }
void DebugOutput(const char* line) { g_debug.emplace_back(line); }
void ShowMessageBox(const char* text, const char* caption) {
    g_boxes.push_back(std::string(caption) + ": " + text);
}

namespace {

constexpr int kRate = 44100;
constexpr int64_t kBuffer = 1024;          // frames per mixer callback
constexpr int64_t kLatency = 2 * kBuffer;  // a request sounds within this
constexpr double kTuneSeconds = 60.0;      // 32 bars at 128 beats a minute

std::atomic<int64_t> g_mixed{0};
void SDLCALL CountFrames(void*, Uint8*, int len) { g_mixed += len / 4; }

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
        for (size_t i = 0; i < x.size(); ++i) xy += x[i] * y[i], xx += x[i] * x[i], yy += y[i] * y[i];
        return xy / std::sqrt(xx * yy);
    }
};

class AudioOut : public ::testing::Test {
protected:
    void SetUp() override {
        out_ = fs::temp_directory_path() /
               ("torvalune_audio_" + std::to_string(getpid()) + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as the mixer goes
        ASSERT_EQ(chdir(TORVALUNE_SOURCE_DIR), 0);
        g_boxes.clear();
        g_debug.clear();
    }
    void TearDown() override {
        if (AudioIsUp()) ReleaseAudio();
        fs::remove(out_);
        unsetenv("SDL_SOUNDFONTS");
        chdir(TORVALUNE_SOURCE_DIR);
    }

    void Start() {
        ASSERT_TRUE(InitAudio());
        g_mixed = 0;
        Mix_SetPostMix(CountFrames, nullptr);
        DefineSounds();
    }
    // Where the next request lands in the output.
    int64_t Mark() const { return g_mixed.load(); }
    void Wait(double seconds) {
        const int64_t until = Mark() + Frames(seconds);
        while (Mark() < until) SDL_Delay(1);
    }
    int64_t PlayAt(int32_t slot) {
        const int64_t at = Mark();
        PlaySound(slot);
        return at;
    }
    // Stops the audio and reads back what it played; marks then index it.
    Output Finish() {
        ReleaseAudio();  // the count runs on until the device is closed
        const int64_t counted = Mark();
        EXPECT_EQ(SoundAt(SndVanish), nullptr);  // the table is empty again
        Output o;
        std::ifstream f(out_, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
        // The driver writes silence while the device is still paused, before
        // the mixer's first buffer; drop it so frame n is mixed frame n.
        const int64_t lead = int64_t(bytes.size() / 4) - counted;
        EXPECT_GE(lead, 0);
        o.s.resize(static_cast<size_t>(counted) * 2);
        std::memcpy(o.s.data(), bytes.data() + lead * 4, o.s.size() * 2);
        return o;
    }

    fs::path out_;
};

TEST_F(AudioOut, EverySlotSoundsWhenPlayedAndEndsByItself) {
    Start();
    EXPECT_TRUE(g_boxes.empty());
    int64_t at[17] = {};
    for (int32_t slot = 1; slot <= 16; ++slot) {
        if (slot == SndMainTune) continue;
        at[slot] = PlayAt(slot);
        Wait(slot == SndGameOverTune ? 9.0 : 1.0);
    }
    at[SndMainTune] = PlayAt(SndMainTune);
    Wait(1.0);
    StopSound(SndMainTune);
    Output o = Finish();
    for (int32_t slot = 1; slot <= 16; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_GT(o.Peak(at[slot], at[slot] + kLatency + Frames(0.05)), 3000);
        // Nothing left over from the sound before it.
        EXPECT_LT(o.Peak(at[slot] - Frames(0.1), at[slot]), 30);
    }
}

TEST_F(AudioOut, OverlappingRequestsOfOneSlotAllSound) {
    Start();
    const int64_t len = Frames(0.9);  // the crash
    const int64_t once = PlayAt(SndPlayerDies);
    Wait(1.0);
    const int64_t twice = PlayAt(SndPlayerDies);
    PlaySound(SndPlayerDies);
    Wait(1.0);
    const int64_t staggered = PlayAt(SndPlayerDies);
    Wait(0.08);
    PlaySound(SndPlayerDies);
    Wait(1.0);
    Output o = Finish();
    const double single = o.Rms(once, once + len + kLatency);
    // Same instant: the copies add up coherently.
    EXPECT_GT(o.Rms(twice, twice + len + kLatency) / single, 1.7);
    // A restart would cut the first copy short; an overlap doubles the energy.
    const double e = o.Rms(staggered, staggered + len + Frames(0.1) + kLatency);
    EXPECT_GT(e * e / (single * single), 1.6);
}

TEST_F(AudioOut, StoppingTheTuneSilencesItAtOnceAndTheGameOverTunePlaysOnce) {
    Start();
    const int64_t start = PlayAt(SndMainTune);
    Wait(1.0);
    const int64_t stop = Mark();
    StopSound(SndMainTune);
    Wait(0.5);
    StopSound(SndMainTune);  // not playing: no effect
    const int64_t over = PlayAt(SndGameOverTune);
    Wait(1.0);
    StopSound(SndMainTune);  // stops only its own tune
    Wait(9.0);
    Output o = Finish();
    EXPECT_GT(o.Rms(start + kLatency, stop), 0.02);
    EXPECT_EQ(o.Peak(stop + kLatency, over), 0);
    EXPECT_GT(o.Rms(over + kLatency, over + Frames(3.0)), 0.01);
    // About five seconds, then it ends by itself.
    EXPECT_GT(o.Peak(over + Frames(4.0), over + Frames(5.0)), 500);
    EXPECT_EQ(o.Peak(over + Frames(9.0), o.frames()), 0);
}

TEST_F(AudioOut, MuteSilencesWhileTheTuneMovesOnAndReplayRestartsIt) {
    Start();
    const int64_t first = PlayAt(SndMainTune);
    Wait(1.5);
    const int64_t mute = Mark();
    MuteAudio();
    Wait(0.3);
    PlaySound(SndVanish);  // effects are muted too
    Wait(1.2);
    const int64_t unmute = Mark();
    UnmuteAudio();
    Wait(1.5);
    const int64_t again = PlayAt(SndMainTune);
    Wait(5.0);
    Output o = Finish();
    EXPECT_EQ(o.Peak(mute + kLatency, unmute), 0);
    EXPECT_GT(o.Rms(unmute + kLatency, unmute + Frames(1.5)), 0.02);
    // Playing the tune again starts it from the top.
    EXPECT_GT(o.Likeness(again + kLatency, first + kLatency, Frames(1.0)), 0.9);
    // After unmuting, the tune is where it would be had it been heard all
    // along, not where it was when muted.
    const int64_t heard = unmute + kLatency + Frames(0.05);
    const int64_t moved = again + (heard - first);
    const int64_t paused = moved - (unmute - mute);
    EXPECT_GT(o.Likeness(heard, moved, Frames(1.0)), 0.9);
    EXPECT_LT(o.Likeness(heard, paused, Frames(1.0)), 0.7);
}

TEST_F(AudioOut, TheTuneLoopsSeamlesslyPastItsEnd) {
    Start();
    const int64_t start = PlayAt(SndMainTune);
    Wait(kTuneSeconds + 4.0);
    Output o = Finish();
    const int64_t end = start + Frames(kTuneSeconds);
    // No gap around the loop point.
    for (int64_t t = end - Frames(1.0); t < end + Frames(1.0); t += Frames(0.1)) {
        SCOPED_TRACE("at " + std::to_string(double(t - start) / kRate) + " s");
        EXPECT_GT(o.Rms(t, t + Frames(0.1)), 0.005);
    }
    // And what follows is the opening again.
    EXPECT_GT(o.Likeness(end + kLatency, start + kLatency, Frames(2.0)), 0.9);
}

TEST_F(AudioOut, ABrokenFileShowsItsMessageAndLeavesOnlyItsSlotSilent) {
    struct Case {
        const char* file;
        int32_t slot;
        const char* box;
    };
    const Case cases[] = {
        {"open13.wav", SndVanish, "Error: セグメント作成（ファイルをロード）に失敗"},
        {"gameover.mid", SndGameOverTune, "Error: スタンダードMIDIファイルの場合は、パラメータを設定するに失敗"},
    };
    const fs::path dir = fs::temp_directory_path() / ("torvalune_data_" + std::to_string(getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        for (const auto& e : fs::directory_iterator(fs::path(TORVALUNE_SOURCE_DIR) / "data"))
            if (e.path().filename() != c.file) fs::copy_file(e.path(), dir / "data" / e.path().filename());
        if (std::string(c.file).ends_with(".mid"))  // not a MIDI file at all
            fs::copy_file(dir / "data" / "puu03.wav", dir / "data" / c.file);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        g_boxes.clear();
        Start();
        EXPECT_EQ(g_boxes, std::vector<std::string>{c.box});
        ASSERT_NE(SoundAt(c.slot), nullptr);  // defined, but silent
        const int64_t broken = PlayAt(c.slot);
        Wait(0.5);
        const int64_t other = PlayAt(SndScoreItem);
        Wait(0.5);
        const int64_t tune = PlayAt(SndMainTune);
        Wait(0.5);
        Output o = Finish();
        EXPECT_EQ(o.Peak(broken, other), 0);
        EXPECT_GT(o.Peak(other, tune), 3000);
        EXPECT_GT(o.Peak(tune, o.frames()), 3000);
    }
    chdir(TORVALUNE_SOURCE_DIR);
    fs::remove_all(dir);
}

TEST_F(AudioOut, WithoutASoundfontTheTunesAreSilentAfterOneDebugLine) {
    setenv("SDL_SOUNDFONTS", "/nonexistent/none.sf2", 1);
    Start();
    EXPECT_TRUE(g_boxes.empty());
    ASSERT_EQ(g_debug.size(), 1u);
    EXPECT_NE(g_debug[0].find("soundfont"), std::string::npos);
    const int64_t tune = PlayAt(SndMainTune);
    Wait(0.5);
    const int64_t effect = PlayAt(SndVanish);
    Wait(0.5);
    Output o = Finish();
    EXPECT_EQ(o.Peak(tune, effect), 0);
    EXPECT_GT(o.Peak(effect, o.frames()), 3000);
}

TEST_F(AudioOut, AFailedStartShowsItsMessageAndLeavesAudioDown) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_FALSE(InitAudio());
    EXPECT_EQ(g_boxes, std::vector<std::string>{"Error: COMの初期化に失敗"});
    EXPECT_FALSE(AudioIsUp());
    DefineSounds();
    EXPECT_EQ(SoundAt(SndVanish), nullptr);
    ReleaseAudio();
}

}  // namespace

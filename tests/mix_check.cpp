// The effects and the tune together, as the desktop mixer plays them: the
// play requests of replayed games (the replay tool's --sounds output) laid
// on a 14 ms tick grid, every effect summed at full chunk volume over the
// tune rendered by FluidSynth at the desktop's level. No sample of a busy
// round may clip, and the loudness of each sound keeps to its role.
#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "game/host.h"
#include "headless/playback_headless.h"
#include "platform/playback.h"

namespace {

constexpr int kRate = 44100;  // the desktop mixer's rate
constexpr double kTickSeconds = kTickMs / 1000.0;
// The soundfont the test list installs. The larger FluidR3 soundfont, which
// the desktop prefers where it is installed, plays the tune about 4 dB
// hotter; the tune is raised by that much before it is mixed.
constexpr char kSoundfont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kLouderSoundfont = 1.585;

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

// A generated effect: 16-bit mono PCM, its samples as they are stored.
struct Effect {
    int rate = 0;
    std::vector<double> samples;
};

Effect ReadEffect(const std::string& name) {
    const std::string b = ReadFile(std::string(TORVALUNE_SOURCE_DIR) + "/" + name);
    Effect e;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = Le(b, at + 4, 4);
        if (id == "fmt ") e.rate = static_cast<int>(Le(b, at + 12, 4));
        if (id == "data")
            for (uint32_t i = 0; i + 1 < size && at + 9 + i < b.size(); i += 2)
                e.samples.push_back(static_cast<int16_t>(Le(b, at + 8 + i, 2)));
        at += 8 + size + (size & 1);
    }
    return e;
}

// The effect at the mixer's rate; linear steps, which never overshoot.
std::vector<double> AtMixRate(const Effect& e) {
    const double step = double(e.rate) / kRate;
    std::vector<double> out(size_t(double(e.samples.size()) / step));
    for (size_t i = 0; i < out.size(); ++i) {
        const double at = double(i) * step;
        const size_t k = size_t(at);
        const double f = at - double(k);
        const double a = e.samples[k], b = k + 1 < e.samples.size() ? e.samples[k + 1] : 0.0;
        out[i] = a + (b - a) * f;
    }
    return out;
}

// A tune from its start, rendered as the desktop renders it, left and
// right channels.
struct Stereo {
    std::vector<double> left, right;
    bool empty() const { return left.empty(); }
};

Stereo RenderTune(const std::string& file, double seconds, bool loop) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_settings_setnum(settings, "synth.gain", kTuneGain);
    fluid_synth_t* synth = new_fluid_synth(settings);
    Stereo out;
    if (fluid_synth_sfload(synth, kSoundfont, 1) != FLUID_FAILED) {
        fluid_player_t* player = new_fluid_player(synth);
        fluid_player_add(player, (std::string(TORVALUNE_SOURCE_DIR) + "/" + file).c_str());
        fluid_player_set_loop(player, loop ? -1 : 1);
        fluid_player_play(player);
        const size_t n = size_t(seconds * kRate);
        std::vector<float> left(n), right(n);
        for (size_t at = 0; at < n; at += 1024) {
            const int len = int(std::min<size_t>(1024, n - at));
            fluid_synth_write_float(synth, len, left.data() + at, 0, 1, right.data() + at, 0, 1);
        }
        for (size_t i = 0; i < n; ++i) {
            out.left.push_back(left[i] * 32767.0 * kLouderSoundfont);
            out.right.push_back(right[i] * 32767.0 * kLouderSoundfont);
        }
        fluid_player_stop(player);
        delete_fluid_player(player);
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return out;
}

// A-weighting as a cascade of bilinear first-order sections, scaled to
// 0 dB at 1 kHz.
struct AWeight {
    struct Section {
        double b0, b1, a1, x1 = 0, y1 = 0;
        double Run(double x) {
            const double y = b0 * x + b1 * x1 - a1 * y1;
            x1 = x;
            y1 = y;
            return y;
        }
    };
    std::vector<Section> sections;
    double gain = 1.0;
    explicit AWeight(int rate) {
        const double k = 2.0 * rate;
        const double poles[] = {20.598997, 20.598997, 107.65265, 737.86223, 12194.217, 12194.217};
        for (int i = 0; i < 6; ++i) {
            const double w = 2.0 * M_PI * poles[i], d = k + w;
            if (i < 4)  // s / (s + w): the four zeros at 0 Hz
                sections.push_back({k / d, -k / d, (w - k) / d});
            else  // 1 / (s + w)
                sections.push_back({1.0 / d, 1.0 / d, (w - k) / d});
        }
        // Measure a 1 kHz sine after it has settled.
        double peak = 0;
        for (int i = 0; i < rate; ++i) {
            const double y = Run(std::sin(2.0 * M_PI * 1000.0 * i / rate));
            if (i > rate / 2) peak = std::max(peak, std::fabs(y));
        }
        gain = 1.0 / peak;
        for (Section& s : sections) s.x1 = s.y1 = 0;
    }
    double Run(double x) {
        for (Section& s : sections) x = s.Run(x);
        return x * gain;
    }
};

// The A-weighted level of the loudest 100 ms, in dB below a full-scale
// square wave (a full-scale 1 kHz sine reads -3 dB).
double LoudestA(const std::vector<double>& s, int rate) {
    AWeight a(rate);
    const size_t window = size_t(rate / 10);
    std::vector<double> sq(s.size() + window, 0.0);
    for (size_t i = 0; i < sq.size(); ++i) {
        const double y = a.Run(i < s.size() ? s[i] / 32768.0 : 0.0);
        sq[i] = y * y;
    }
    double sum = 0, best = 0;
    for (size_t i = 0; i < sq.size(); ++i) {
        sum += sq[i];
        if (i >= window) sum -= sq[i - window];
        best = std::max(best, sum);
    }
    return 10.0 * std::log10(std::max(best / double(window), 1e-12));
}

// The median of the A-weighted 100 ms levels: how loud the tune usually is.
double MedianA(const std::vector<double>& s, int rate) {
    AWeight a(rate);
    const size_t window = size_t(rate / 10);
    std::vector<double> levels;
    double sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double y = a.Run(s[i] / 32768.0);
        sum += y * y;
        if ((i + 1) % window == 0) {
            levels.push_back(10.0 * std::log10(std::max(sum / double(window), 1e-12)));
            sum = 0;
        }
    }
    std::sort(levels.begin(), levels.end());
    return levels.empty() ? -120.0 : levels[levels.size() / 2];
}

class Mix : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ReleaseAudio();
        InitAudio();
        DefineSounds();
        for (int32_t slot = 1; slot <= 16; ++slot) {
            const SoundSlot* s = SoundAt(slot);
            if (!s || s->isMidi) continue;
            effects_[slot] = ReadEffect(s->fileName);
        }
        tune_ = RenderTune(SoundAt(SndMainTune)->fileName, 240.0, true);
        gameOver_ = RenderTune(SoundAt(SndGameOverTune)->fileName, 10.0, false);
        ReleaseAudio();
    }
    static std::map<int32_t, Effect> effects_;
    static Stereo tune_, gameOver_;
};
std::map<int32_t, Effect> Mix::effects_;
Stereo Mix::tune_, Mix::gameOver_;

struct Request {
    int64_t tick;
    bool play;
    int32_t slot;
};

std::vector<Request> ReplaySounds(const std::string& args) {
    char dir[] = "/tmp/torvalune-mix-XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string out = std::string(dir) + "/sounds.txt";
    const std::string cmd =
        std::string(TORVALUNE_REPLAY) + " " + args + " --sounds " + out + " >/dev/null";
    std::vector<Request> r;
    if (std::system(cmd.c_str()) == 0) {
        std::istringstream in(ReadFile(out));
        Request q;
        std::string verb;
        while (in >> q.tick >> verb >> q.slot) {
            q.play = verb == "play";
            r.push_back(q);
        }
    }
    std::remove(out.c_str());
    rmdir(dir);
    return r;
}

struct MixResult {
    double seconds = 0;
    int clipped = 0;       // samples at or past full scale
    int episodes = 0;      // runs of clipped samples less than 10 ms apart
    double peakDb = -120;  // the loudest sample, dB of full scale
    int mostAtOnce = 0;    // effects sounding together at the loudest sample
};

TEST_F(Mix, ABusyRoundAndALongGameNeverClipWithTheTunePlaying) {
    ASSERT_FALSE(tune_.empty()) << "the tune did not render (" << kSoundfont << ")";
    ASSERT_EQ(effects_.size(), 14u);
    std::map<int32_t, std::vector<double>> at;
    for (const auto& [slot, e] : effects_) at[slot] = AtMixRate(e);
    const std::string src = TORVALUNE_SOURCE_DIR;
    struct Game {
        const char* name;
        std::string args;
    };
    const Game games[] = {
        {"round 1 played to its clear", "--seed 3 --input " + src + "/docs/screenshots/round1.txt"},
        {"the golden mash", "--seed 4242 --input " + src + "/tests/golden/mash.txt"},
    };
    for (const Game& g : games) {
        SCOPED_TRACE(g.name);
        const std::vector<Request> requests = ReplaySounds(g.args);
        ASSERT_FALSE(requests.empty());
        const auto start = [](int64_t tick) { return size_t(double(tick) * kTickSeconds * kRate); };
        const size_t n = start(requests.back().tick) + size_t(2 * kRate);
        std::vector<double> mix(n, 0.0), left(n, 0.0), right(n, 0.0);
        std::vector<uint8_t> voices(n, 0);
        // The tune from each play request to its stop (or the next play).
        for (size_t i = 0; i < requests.size(); ++i) {
            const Request& q = requests[i];
            if (!q.play) continue;
            if (q.slot == SndMainTune || q.slot == SndGameOverTune) {
                const Stereo& t = q.slot == SndMainTune ? tune_ : gameOver_;
                size_t end = n;
                for (size_t j = i + 1; j < requests.size(); ++j)
                    if (requests[j].slot == SndMainTune || requests[j].slot == SndGameOverTune) {
                        end = start(requests[j].tick);
                        break;
                    }
                const size_t s = start(q.tick);
                for (size_t k = 0; s + k < end && k < t.left.size(); ++k) {
                    left[s + k] += t.left[k];
                    right[s + k] += t.right[k];
                }
                continue;
            }
            const std::vector<double>& e = at[q.slot];
            const size_t s = start(q.tick);
            for (size_t k = 0; k < e.size() && s + k < n; ++k) {
                mix[s + k] += e[k];
                ++voices[s + k];
            }
        }
        MixResult r;
        r.seconds = double(n) / kRate;
        double peak = 0;
        size_t lastClip = 0;
        for (size_t i = 0; i < n; ++i) {
            const double v = std::max(std::fabs(mix[i] + left[i]), std::fabs(mix[i] + right[i]));
            if (v >= 32767.0) {
                if (!r.clipped || i - lastClip > size_t(kRate / 100)) ++r.episodes;
                ++r.clipped;
                lastClip = i;
            }
            if (v > peak) {
                peak = v;
                r.mostAtOnce = voices[i];
            }
        }
        r.peakDb = 20.0 * std::log10(std::max(peak, 1.0) / 32767.0);
        std::printf(
            "%s: %.0f s, peak %+.1f dBFS with %d effects, %d clipped samples in %d "
            "episodes\n",
            g.name, r.seconds, r.peakDb, r.mostAtOnce, r.clipped, r.episodes);
        EXPECT_EQ(r.clipped, 0) << r.episodes << " clipping episodes, peak " << r.peakDb << " dB";
    }
}

// Each sound's loudness by its role: the dangers at least as present as
// the rewards, the everyday actions a little under both, the pick-up click
// clearly above the tune.
TEST_F(Mix, EverySoundKeepsTheLoudnessOfItsRole) {
    ASSERT_FALSE(tune_.empty());
    const double tune = MedianA(tune_.left, kRate);
    struct Level {
        int32_t slot;
        const char* role;
        double db;  // A-weighted, loudest 100 ms
    };
    const Level table[] = {
        {SndShotLaunch, "danger", -21.0}, {SndShotTouch, "danger", -21.0},
        {SndEnemyRises, "danger", -21.0}, {SndPlayerDies, "danger", -20.0},
        {SndVanish, "reward", -22.0},     {SndEnemyDestroyed, "reward", -22.0},
        {SndCapsule, "reward", -22.0},    {SndScoreItem, "reward", -22.0},
        {SndBonusItem, "reward", -21.0},  {SndShield, "action", -22.5},
        {SndDrop, "action", -22.5},       {SndRefill, "action", -22.5},
        {SndPickUp, "action", -22.5},     {SndUnused, "action", -24.0},
    };
    std::map<std::string, std::pair<double, double>> span;  // role: quietest, loudest
    for (const Level& l : table) {
        const double db = LoudestA(effects_.at(l.slot).samples, effects_.at(l.slot).rate);
        std::printf("slot %2d (%s): %6.1f dB, table %6.1f\n", l.slot, l.role, db, l.db);
        EXPECT_NEAR(db, l.db, 1.5) << "slot " << l.slot;
        auto& [lo, hi] = span.try_emplace(l.role, db, db).first->second;
        lo = std::min(lo, db);
        hi = std::max(hi, db);
    }
    std::printf("tune (median 100 ms): %.1f dB\n", tune);
    EXPECT_GE(span["danger"].first, span["reward"].second - 0.5)
        << "a danger cue is quieter than a reward";
    const double click = LoudestA(effects_.at(SndPickUp).samples, effects_.at(SndPickUp).rate);
    EXPECT_GE(click, tune + 6.0) << "the pick-up is lost under the tune";
}

// The rarer reward must not pass for the common one: the bonus items'
// fanfare climbs four notes where the coin of a star steps up once.
TEST_F(Mix, TheBonusFanfareClimbsFourNotesAndTheCoinTwo) {
    // The strongest semitone from C4 to C7 in each window.
    auto notes = [](const Effect& e, double from, double to) {
        const size_t a = size_t(from * e.rate), b = size_t(to * e.rate);
        int best = 0;
        double most = 0;
        for (int key = 60; key <= 96; ++key) {
            const double c =
                2.0 * std::cos(2.0 * M_PI * 440.0 * std::pow(2.0, (key - 69) / 12.0) / e.rate);
            double s1 = 0, s2 = 0;
            for (size_t i = a; i < b && i < e.samples.size(); ++i) {
                const double s0 = e.samples[i] + c * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
            if (power > most) most = power, best = key;
        }
        return best;
    };
    const Effect& fanfare = effects_.at(SndBonusItem);
    int last = 0;
    for (double at : {0.01, 0.08, 0.15, 0.25}) {
        const int key = notes(fanfare, at, at + 0.05);
        EXPECT_GT(key, last) << "at " << at << " s";
        last = key;
    }
    const Effect& coin = effects_.at(SndScoreItem);
    EXPECT_LT(notes(coin, 0.01, 0.06), notes(coin, 0.1, 0.15));
    EXPECT_EQ(notes(coin, 0.1, 0.15), notes(coin, 0.25, 0.3)) << "the coin holds its second note";
}

}  // namespace

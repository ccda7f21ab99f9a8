// The effects and the tune together, as the desktop mixer plays them: the
// play requests of replayed games (the replay tool's --sounds output) laid
// on the tick grid, each effect started as the desktop starts it (once a
// tick, at most three copies at once) at full chunk volume, over the tune
// rendered by FluidSynth with each soundfont the tests install and set to
// its loudness as the desktop sets it. No sample of a busy round may come
// within 1 dB of full scale, and the loudness of each sound, as heard with
// its copies, keeps to its role.
#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "desktop/effect_voices.h"
#include "desktop/tunes/loudness.h"
#include "game/host.h"
#include "headless/playback_headless.h"
#include "platform/playback.h"

namespace {

constexpr int kRate = 44100;  // the desktop mixer's rate
constexpr double kTickSeconds = kTickMs / 1000.0;
// The GM soundfonts the test list installs: the small one the game asks
// for, and FluidR3, which the desktop prefers where it is installed.
constexpr const char* kSoundfonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2",
                                       "/usr/share/sounds/sf2/FluidR3_GM.sf2"};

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
    std::vector<float> left, right;
    bool empty() const { return left.empty(); }
};

// Renders `seconds` of the tune (0: once through, to the player's end) at
// the desktop's synth level times `gain`.
Stereo RenderTune(const char* font, const std::string& file, double seconds, bool loop,
                  double gain) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_settings_setnum(settings, "synth.gain", kTuneGain * gain);
    fluid_settings_setint(settings, "player.reset-synth", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    Stereo out;
    if (fluid_synth_sfload(synth, font, 1) != FLUID_FAILED) {
        fluid_player_t* player = new_fluid_player(synth);
        fluid_player_add(player, (std::string(TORVALUNE_SOURCE_DIR) + "/" + file).c_str());
        fluid_player_set_loop(player, loop ? -1 : 1);
        fluid_player_play(player);
        const size_t n = size_t(seconds * kRate);
        std::vector<float> left(1024), right(1024);
        for (size_t at = 0;
             seconds > 0 ? at < n : fluid_player_get_status(player) == FLUID_PLAYER_PLAYING;
             at += 1024) {
            fluid_synth_write_float(synth, 1024, left.data(), 0, 1, right.data(), 0, 1);
            for (size_t i = 0; i < 1024; ++i) {
                out.left.push_back(left[i] * 32767.0f);
                out.right.push_back(right[i] * 32767.0f);
            }
        }
        fluid_player_stop(player);
        delete_fluid_player(player);
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return out;
}

// The tune at the loudness the desktop sets it to: measured once through.
Stereo LevelledTune(const char* font, const std::string& file, double seconds, bool loop) {
    const Stereo once = RenderTune(font, file, 0, false, 1.0);
    LoudnessMeter m;
    StartLoudness(m, kRate);
    std::vector<float> f;
    for (size_t i = 0; i < once.left.size(); ++i)
        f.push_back(once.left[i] / 32768.0f), f.push_back(once.right[i] / 32768.0f);
    AddLoudness(m, f.data(), int32_t(once.left.size()));
    const double lufs = IntegratedLoudness(m);
    return RenderTune(font, file, seconds, loop, std::pow(10.0, (kTuneLoudness - lufs) / 20.0));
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
        ReleaseAudio();
    }
    static std::map<int32_t, Effect> effects_;
};
std::map<int32_t, Effect> Mix::effects_;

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

// A game's effects as the desktop starts them: a slot once a tick, at most
// kEffectVoices copies at once, the oldest fading out for the newest; a
// stop halts every copy. The tunes are left to the caller.
struct Voice {
    int32_t slot;
    size_t start, end;  // samples; a copy given way ends after its fade
    size_t fadeFrom;    // where that fade begins, or SIZE_MAX
};

std::vector<Voice> StartVoices(const std::vector<Request>& requests,
                               const std::map<int32_t, std::vector<double>>& at) {
    const size_t fade = size_t(kRate * kGiveWayMs / 1000);
    std::vector<Voice> voices;
    std::map<int32_t, int64_t> lastTick;
    for (const Request& q : requests) {
        if (q.slot == SndMainTune || q.slot == SndGameOverTune || !at.count(q.slot)) continue;
        const size_t s = size_t(double(q.tick) * kTickSeconds * kRate);
        std::vector<Voice*> sounding;
        for (Voice& v : voices)
            if (v.slot == q.slot && v.end > s && v.fadeFrom == SIZE_MAX) sounding.push_back(&v);
        if (!q.play) {
            for (Voice* v : sounding) v->end = s;
            continue;
        }
        auto [last, fresh] = lastTick.try_emplace(q.slot, q.tick);
        if (!fresh && last->second == q.tick) continue;
        last->second = q.tick;
        if (int(sounding.size()) >= kEffectVoices) {
            Voice* oldest = sounding.front();  // started first: voices are in order
            oldest->fadeFrom = s;
            oldest->end = std::min(oldest->end, s + fade);
        }
        voices.push_back({q.slot, s, s + at.at(q.slot).size(), SIZE_MAX});
    }
    return voices;
}

// One voice's sample at i (from the mix's start).
double VoiceSample(const Voice& v, const std::vector<double>& e, size_t i) {
    const double x = e[i - v.start];
    if (i < v.fadeFrom) return x;
    const size_t fade = size_t(kRate * kGiveWayMs / 1000);
    return x * double(fade - std::min(fade, i - v.fadeFrom)) / double(fade);
}

// Games as the suite can play them: round 1 to its clear, the golden mash,
// and long games of the soak's generated players at rounds 30, 60 and 97,
// mashing and swapping. In the swappers' busy rounds no sound may drown
// the rest; a masher hears mostly its own presses (a shield and a pick-up
// each), which is its own doing.
struct Game {
    std::string name;
    std::string args;
    bool busy;
};

std::vector<Game> Games() {
    const std::string src = TORVALUNE_SOURCE_DIR;
    std::vector<Game> games = {
        {"round 1 played to its clear", "--seed 3 --input " + src + "/docs/screenshots/round1.txt",
         false},
        {"the golden mash", "--seed 4242 --input " + src + "/tests/golden/mash.txt", false},
    };
    static char dir[] = "/tmp/torvalune-games-XXXXXX";
    if (dir[std::strlen(dir) - 1] == 'X' && !mkdtemp(dir)) return games;
    for (int round : {30, 60, 97})
        for (const char* style : {"mash", "swapper"}) {
            const std::string script =
                std::string(dir) + "/" + std::to_string(round) + style + ".txt";
            const std::string cmd = std::string(TORVALUNE_SOAK) +
                                    " --seed 7 --ticks 20000 --shard " + std::to_string(round - 1) +
                                    "/99 --style " + style + " --record " + script +
                                    " --quiet >/dev/null";
            if (std::system(cmd.c_str()) != 0) continue;
            games.push_back({"round " + std::to_string(round) + ", " + style,
                             "--seed 7 --input " + script, std::strcmp(style, "swapper") == 0});
        }
    return games;
}

TEST_F(Mix, EveryRoundKeepsItsHeadroomWithTheTunePlayingAndNoSoundDrownsTheRest) {
    ASSERT_EQ(effects_.size(), 14u);
    std::map<int32_t, std::vector<double>> at;
    for (const auto& [slot, e] : effects_) at[slot] = AtMixRate(e);
    const std::vector<Game> games = Games();
    ASSERT_EQ(games.size(), 8u) << "a generated game could not be made";
    std::map<std::string, std::vector<Request>> requests;
    for (const Game& g : games) {
        requests[g.name] = ReplaySounds(g.args);
        ASSERT_FALSE(requests[g.name].empty()) << g.name;
    }
    // The level of each start of a slot as heard: the loudest 100 ms of
    // its own copies from that start on, over every game.
    std::map<int32_t, std::vector<double>> heard;
    for (const char* font : kSoundfonts) {
        SCOPED_TRACE(font);
        const Stereo tune = LevelledTune(font, "data/torvalune.mid", 300.0, true);
        const Stereo over = LevelledTune(font, "data/gameover.mid", 14.0, false);
        ASSERT_FALSE(tune.empty() || over.empty()) << "the tunes did not render";
        for (const Game& g : games) {
            SCOPED_TRACE(g.name);
            const std::vector<Request>& r = requests[g.name];
            const auto start = [](int64_t tick) {
                return size_t(double(tick) * kTickSeconds * kRate);
            };
            const size_t n = start(r.back().tick) + size_t(2 * kRate);
            std::vector<float> effects(n, 0.0f), left(n, 0.0f), right(n, 0.0f);
            // The tune from each play request to its stop (or the next play).
            for (size_t i = 0; i < r.size(); ++i) {
                const Request& q = r[i];
                if (!q.play || (q.slot != SndMainTune && q.slot != SndGameOverTune)) continue;
                const Stereo& t = q.slot == SndMainTune ? tune : over;
                size_t end = n;
                for (size_t j = i + 1; j < r.size(); ++j)
                    if (r[j].slot == SndMainTune || r[j].slot == SndGameOverTune) {
                        end = start(r[j].tick);
                        break;
                    }
                const size_t s = start(q.tick);
                for (size_t k = 0; s + k < end && k < t.left.size(); ++k) {
                    left[s + k] += t.left[k];
                    right[s + k] += t.right[k];
                }
            }
            const std::vector<Voice> voices = StartVoices(r, at);
            std::map<int32_t, double> energy;
            double total = 0;
            for (const Voice& v : voices)
                for (size_t i = v.start; i < v.end && i < n; ++i) {
                    const double x = VoiceSample(v, at[v.slot], i);
                    effects[i] += float(x);
                }
            // Each slot's share of the effects' energy as heard (A-weighted),
            // with its copies; the effects are alike with every font.
            std::vector<float> own(n);
            for (const auto& [slot, e] : at) {
                if (font != kSoundfonts[0]) break;
                std::fill(own.begin(), own.end(), 0.0f);
                bool any = false;
                for (const Voice& v : voices) {
                    if (v.slot != slot) continue;
                    any = true;
                    for (size_t i = v.start; i < v.end && i < n; ++i)
                        own[i] += float(VoiceSample(v, e, i));
                }
                if (!any) continue;
                AWeight weight(kRate);
                double sum = 0;
                for (float x : own) {
                    const double y = weight.Run(x);
                    sum += y * y;
                }
                energy[slot] = sum;
                total += sum;
                for (const Voice& v : voices)
                    if (v.slot == slot)
                        heard[slot].push_back(
                            LoudestA(std::vector<double>(
                                         own.begin() + long(v.start),
                                         own.begin() + long(std::min(n, v.start + e.size()))),
                                     kRate));
            }
            double peak = 0;
            int clipped = 0;
            for (size_t i = 0; i < n; ++i) {
                const double v = std::max(std::fabs(double(effects[i]) + left[i]),
                                          std::fabs(double(effects[i]) + right[i]));
                clipped += v >= 32767.0;
                peak = std::max(peak, v);
            }
            const double peakDb = 20.0 * std::log10(std::max(peak, 1.0) / 32767.0);
            int32_t loudest = 0;
            for (const auto& [slot, e] : energy)
                if (!loudest || e > energy[loudest]) loudest = slot;
            const double share = total > 0 ? energy[loudest] / total : 0;
            std::printf("%s, %s: %.0f s, peak %+.2f dBFS, %d clipped", font, g.name.c_str(),
                        double(n) / kRate, peakDb, clipped);
            if (total > 0)
                std::printf("; slot %d has %.0f %% of the effects' energy", loudest, 100 * share);
            std::printf("\n");
            EXPECT_EQ(clipped, 0);
            EXPECT_LT(peakDb, -1.0);
            if (g.busy && total > 0) {
                EXPECT_LE(share, 1.0 / 3.0) << "slot " << loudest << " drowns the rest";
            }
        }
    }
    // As heard, with their copies, the dangers at least as loud as the
    // rewards (medians of each start's level).
    const auto median = [&](int32_t slot) {
        std::vector<double>& v = heard[slot];
        std::sort(v.begin(), v.end());
        return v.empty() ? -120.0 : v[v.size() / 2];
    };
    double quietestDanger = 0, loudestReward = -120;
    for (int32_t slot : {SndShotLaunch, SndShotTouch, SndEnemyRises, SndPlayerDies})
        if (!heard[slot].empty()) quietestDanger = std::min(quietestDanger, median(slot));
    for (int32_t slot : {SndVanish, SndEnemyDestroyed, SndCapsule, SndScoreItem, SndBonusItem})
        if (!heard[slot].empty()) loudestReward = std::max(loudestReward, median(slot));
    for (auto& [slot, v] : heard)
        if (!v.empty())
            std::printf("slot %2d as heard: median %.1f dB over %zu starts\n", slot, median(slot),
                        v.size());
    EXPECT_GE(quietestDanger, loudestReward - 0.51) << "a danger is heard quieter than a reward";
}

// Each sound's loudness by its role: the dangers at least as present as
// the rewards, the everyday actions a little under both, the pick-up click
// clearly above the tune.
TEST_F(Mix, EverySoundKeepsTheLoudnessOfItsRole) {
    const Stereo levelled = LevelledTune(kSoundfonts[0], "data/torvalune.mid", 60.0, true);
    ASSERT_FALSE(levelled.empty());
    const double tune =
        MedianA(std::vector<double>(levelled.left.begin(), levelled.left.end()), kRate);
    struct Level {
        int32_t slot;
        const char* role;
        double db;  // A-weighted, loudest 100 ms
    };
    const Level table[] = {
        {SndShotLaunch, "danger", -24.0}, {SndShotTouch, "danger", -24.0},
        {SndEnemyRises, "danger", -25.0}, {SndPlayerDies, "danger", -23.0},
        {SndVanish, "reward", -25.0},     {SndEnemyDestroyed, "reward", -25.0},
        {SndCapsule, "reward", -25.0},    {SndScoreItem, "reward", -25.0},
        {SndBonusItem, "reward", -24.5},  {SndShield, "action", -27.5},
        {SndDrop, "action", -25.5},       {SndRefill, "action", -25.5},
        {SndPickUp, "action", -25.5},     {SndUnused, "action", -27.0},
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
    EXPECT_GE(span["danger"].first, span["reward"].second - 0.51)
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

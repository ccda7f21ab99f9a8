// Sound generator: synthesises the game's 14 effects as 16-bit mono wave
// files and writes its two tunes as standard MIDI files.
//
//   make_sounds OUTDIR
//
// The output is bit-for-bit deterministic: the synthesis uses only IEEE
// +, -, *, / and floor (own sine and exp), a fixed noise generator, and is
// built without floating-point contraction, so the committed files can be
// checked against a fresh run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/sound/make_sounds.h"

namespace snd {

// ---------------------------------------------------------------- maths

double Floor(double x) {
    double t = static_cast<double>(static_cast<int64_t>(x));
    return t > x ? t - 1.0 : t;
}

// sin(2 pi c), c in cycles.
double Sin1(double c) {
    c -= Floor(c);              // [0, 1)
    if (c > 0.5) c -= 1.0;      // [-0.5, 0.5]
    if (c > 0.25) c = 0.5 - c;  // fold onto [-0.25, 0.25]
    if (c < -0.25) c = -0.5 - c;
    const double x = c * 6.283185307179586;
    const double x2 = x * x;
    // Taylor series to x^15: error far below 16-bit resolution on |x| <= pi/2.
    double t = 1.0 / 1307674368000.0;
    t = t * -x2 + 1.0 / 6227020800.0;
    t = t * -x2 + 1.0 / 39916800.0;
    t = t * -x2 + 1.0 / 362880.0;
    t = t * -x2 + 1.0 / 5040.0;
    t = t * -x2 + 1.0 / 120.0;
    t = t * -x2 + 1.0 / 6.0;
    t = t * -x2 + 1.0;
    return x * t;
}

double Exp(double x) {
    if (x < -700.0) return 0.0;
    // e^x = 2^k * e^r, |r| <= ln2 / 2.
    const double ln2 = 0.6931471805599453;
    const double k = Floor(x / ln2 + 0.5);
    const double r = x - k * ln2;
    double t = 1.0;
    double sum = 1.0;
    for (int i = 1; i < 14; ++i) {
        t = t * r / i;
        sum += t;
    }
    double scale = 1.0;
    if (k >= 0) {
        for (int i = 0; i < static_cast<int>(k); ++i) scale *= 2.0;
    } else {
        for (int i = 0; i < static_cast<int>(-k); ++i) scale *= 0.5;
    }
    return sum * scale;
}

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A gentle saturation, rounding off the peaks of a noisy sound.
double Soft(double x) { return x / (1.0 + (x < 0.0 ? -x : x)); }

// 2^(semitones / 12) without pow.
double Semis(double s) { return Exp(s * 0.057762265046662105); }

// ------------------------------------------------------- building blocks

struct Noise {
    uint32_t state;
    double Next() {  // [-1, 1)
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// Oscillator with band-limited steps (PolyBLEP) so high notes do not alias.
struct Osc {
    double phase = 0.0;
    double dt = 0.0;
    void Step(double freq) {
        dt = freq / kWaveRate;
        phase += dt;
        phase -= Floor(phase);
    }
    static double Blep(double t, double dt) {
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }
    double Sine() const { return Sin1(phase); }
    double Saw() const { return 2.0 * phase - 1.0 - Blep(phase, dt); }
    double Pulse(double duty) const {
        double v = phase < duty ? 1.0 : -1.0;
        v += Blep(phase, dt);
        double q = phase + (1.0 - duty);
        q -= Floor(q);
        v -= Blep(q, dt);
        return v - (2.0 * duty - 1.0);  // zero mean at any duty
    }
    double Square() const { return Pulse(0.5); }
};

struct OnePole {
    double y = 0.0;
    double Low(double x, double cutoff) {
        const double a = 1.0 - Exp(-6.283185307179586 * cutoff / kWaveRate);
        y += a * (x - y);
        return y;
    }
};

// Chamberlin state-variable filter, run twice per sample for stability up to
// a quarter of the rate.
struct Svf {
    double low = 0.0, band = 0.0, high = 0.0;
    void Run(double x, double cutoff, double q) {
        const double f = 2.0 * Sin1(Clamp(cutoff, 20.0, kWaveRate * 0.24) / (4.0 * kWaveRate));
        for (int i = 0; i < 2; ++i) {
            low += f * band;
            high = x - low - q * band;
            band += f * high;
        }
    }
};

using Samples = std::vector<double>;

Samples Blank(double seconds) {
    return Samples(static_cast<size_t>(seconds * kWaveRate + 0.5), 0.0);
}
double TimeOf(size_t i) { return static_cast<double>(i) / kWaveRate; }

// Attack ramp then exponential decay with time constant tau.
double Strike(double t, double attack, double tau) {
    if (t < 0.0) return 0.0;
    if (t < attack) return t / attack;
    return Exp(-(t - attack) / tau);
}

// A-weighting as a cascade of bilinear first-order sections, scaled to
// 0 dB at 1 kHz: how loud a sound seems, roughly, rather than how high it
// peaks.
struct AWeight {
    struct Section {
        double b0, b1, a1, x1, y1;
        double Run(double x) {
            const double y = b0 * x + b1 * x1 - a1 * y1;
            x1 = x;
            y1 = y;
            return y;
        }
    };
    Section sections[6];
    double gain = 1.0;
    AWeight() {
        const double k = 2.0 * kWaveRate;
        const double poles[6] = {20.598997, 20.598997, 107.65265, 737.86223, 12194.217, 12194.217};
        for (int i = 0; i < 6; ++i) {
            const double w = 6.283185307179586 * poles[i], d = k + w;
            // Four zeros at 0 Hz, then two plain poles.
            sections[i] = i < 4 ? Section{k / d, -k / d, (w - k) / d, 0.0, 0.0}
                                : Section{1.0 / d, 1.0 / d, (w - k) / d, 0.0, 0.0};
        }
        double peak = 0.0;
        for (int i = 0; i < kWaveRate; ++i) {
            const double y = Run(Sin1(1000.0 * i / kWaveRate));
            if (i > kWaveRate / 2) peak = y > peak ? y : (-y > peak ? -y : peak);
        }
        gain = 1.0 / peak;
        for (Section& s : sections) s.x1 = s.y1 = 0.0;
    }
    double Run(double x) {
        for (Section& s : sections) x = s.Run(x);
        return x * gain;
    }
};

// The mean square of the loudest 100 ms, A-weighted.
double LoudestPower(const Samples& s) {
    AWeight a;
    const size_t window = kWaveRate / 10;
    Samples sq(s.size() + window);
    for (size_t i = 0; i < sq.size(); ++i) {
        const double y = a.Run(i < s.size() ? s[i] : 0.0);
        sq[i] = y * y;
    }
    double sum = 0.0, best = 0.0;
    for (size_t i = 0; i < sq.size(); ++i) {
        sum += sq[i];
        if (i >= window) sum -= sq[i - window];
        best = sum > best ? sum : best;
    }
    return best / window;
}

// No effect may peak above -12 dBFS at its level, so that the busiest
// moments (several slots, each up to three copies) over the tune keep 1 dB
// of headroom: a sound that needs more to be heard is too dull and wants
// brightening instead.
constexpr double kMaxPeak = 0.251;

// Adds short fades, levels the sound to loudDb (A-weighted, loudest 100 ms,
// 0 dB being a full-scale square wave), then rounds to 16 bits. Levelling
// by loudness rather than by peak keeps the slots in their balance, and
// the low levels leave the mixer room for several sounds over the tune.
std::vector<int16_t> Finish(Samples s, double loudDb, double fadeInMs, double fadeOutMs) {
    const size_t in = static_cast<size_t>(fadeInMs * kWaveRate / 1000.0);
    const size_t out = static_cast<size_t>(fadeOutMs * kWaveRate / 1000.0);
    for (size_t i = 0; i < in && i < s.size(); ++i) s[i] *= static_cast<double>(i) / in;
    for (size_t i = 0; i < out && i < s.size(); ++i)
        s[s.size() - 1 - i] *= static_cast<double>(i) / out;
    const double power = LoudestPower(s);
    // Amplitude ratio: 10^(dB / 20) = e^(dB ln10 / 20), and the power's
    // square root by Newton's steps.
    double rms = power > 0.0 ? power : 1.0;
    for (int i = 0; i < 60; ++i) rms = 0.5 * (rms + power / rms);
    const double gain = power > 0.0 ? Exp(loudDb * 0.11512925464970229) / rms : 0.0;
    double peak = 0.0;
    for (double v : s) peak = v > peak ? v : (-v > peak ? -v : peak);
    if (peak * gain > kMaxPeak) {
        std::fprintf(stderr, "make_sounds: a sound peaks at %.2f of full scale at its level\n",
                     peak * gain);
        std::exit(1);
    }
    std::vector<int16_t> pcm(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const double v = Clamp(s[i] * gain * 32767.0, -32767.0, 32767.0);
        pcm[i] = static_cast<int16_t>(Floor(v + 0.5));
    }
    return pcm;
}

// The level of each slot, by its role: the dangers (a shot, a hit, a
// creature rising, a death) at least as present as the rewards, the
// everyday actions a little under both, and the pick-up click still well
// above the tune.
constexpr double kDanger = -24.0, kDeath = -23.0, kReward = -25.0, kBonus = -24.5, kAction = -25.5,
                 kQuiet = -27.0;
// The rising creature, the most frequent danger of the high rounds, is no
// louder than it need be to stand with the rewards.
constexpr double kRising = kReward;

// --------------------------------------------------------------- effects

// Slot 1: a shot leaves its enemy. A buzzing saw dives in pitch, gated by a
// low square so it rattles like a machine.
std::vector<int16_t> Zap() {
    Samples s = Blank(0.26);
    Osc a, b, gate;
    OnePole lp;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        const double f = 280.0 + 1900.0 * Exp(-t / 0.05);
        a.Step(f);
        b.Step(f * 1.498);
        gate.Step(62.0);
        const double tone = 0.65 * a.Saw() + 0.35 * b.Square();
        const double rattle = 0.7 + 0.3 * gate.Square();
        s[i] = lp.Low(tone * rattle, 5200.0) * Strike(t, 0.002, 0.09);
    }
    return Finish(s, kDanger, 1.0, 15.0);
}

// Slot 2: the shield goes up. A soft, round toot gliding up a fifth; short
// and under the other actions, since every pick-up raises a shield too:
// it is the sound heard most.
std::vector<int16_t> ShieldToot() {
    constexpr double kSeconds = 0.15;
    Samples s = Blank(kSeconds);
    Osc o, vib;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        const double glide = Clamp(t / 0.07, 0.0, 1.0);
        const double ease = glide * glide * (3.0 - 2.0 * glide);
        vib.Step(6.0);
        const double depth = t > 0.08 ? 0.006 : 0.0;
        o.Step(392.0 * Semis(7.0 * ease) * (1.0 + depth * vib.Sine()));
        const double p = o.phase;
        const double tone = Sin1(p) + 0.22 * Sin1(2.0 * p) + 0.08 * Sin1(3.0 * p);
        const double env = Clamp(t / 0.02, 0.0, 1.0) * Clamp((kSeconds - t) / 0.06, 0.0, 1.0);
        s[i] = tone * env;
    }
    return Finish(s, kAction - 2.0, 2.0, 10.0);
}

// Slot 3: a held block is released. Band-passed noise sweeps up and back.
std::vector<int16_t> Whoosh() {
    Samples s = Blank(0.38);
    Noise n{0x3A5F1C27u};
    Svf f;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        const double u = t / 0.38;
        const double cutoff = 350.0 + 3200.0 * Sin1(0.5 * u) * (1.0 - 0.4 * u);
        f.Run(n.Next(), cutoff, 0.7);
        const double swell = Sin1(0.5 * u);
        s[i] = f.band * swell * swell;
    }
    return Finish(s, kAction, 3.0, 20.0);
}

// Slot 4: a ring meets the player. A muffled toot sagging in pitch, high
// enough to cut through the tune's bass.
std::vector<int16_t> DullToot() {
    Samples s = Blank(0.24);
    Osc o;
    OnePole lp1, lp2;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        o.Step(370.0 - 60.0 * Clamp(t / 0.2, 0.0, 1.0));
        const double v = lp2.Low(lp1.Low(o.Pulse(0.4), 2200.0), 3000.0);
        s[i] = v * Strike(t, 0.008, 0.085);
    }
    return Finish(s, kDanger, 1.0, 15.0);
}

// Slot 5: an enemy is destroyed. An FM squeal that shoots up, wobbles and
// falls, over a short noise pop.
std::vector<int16_t> Squeal() {
    Samples s = Blank(0.46);
    Osc car, mod, wob;
    Noise n{0x9E3779B9u};
    OnePole lp;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        double f;
        if (t < 0.07)
            f = 800.0 + 1700.0 * (t / 0.07);
        else
            f = 2500.0 * Exp(-(t - 0.07) / 0.22) + 450.0;
        wob.Step(27.0);
        f *= 1.0 + 0.08 * wob.Sine();
        mod.Step(f * 1.5);
        const double index = 2.2 * Exp(-t / 0.12) + 0.3;
        car.Step(f);
        const double squeal = Sin1(car.phase + index * mod.Sine() / 6.283185307179586);
        const double pop = lp.Low(n.Next(), 2500.0) * Strike(t, 0.001, 0.035) * 1.5;
        s[i] = squeal * Strike(t, 0.003, 0.16) + pop;
    }
    return Finish(s, kReward, 1.0, 25.0);
}

// Slot 6: the player dies. A long noise crash that darkens as it decays,
// with a low thump and crackle.
std::vector<int16_t> Crash() {
    Samples s = Blank(0.8);
    Noise n{0x1234567u};
    OnePole lp1, lp2;
    Osc thump;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        const double cutoff = 280.0 + 6500.0 * Exp(-t / 0.12);
        const double hiss = lp2.Low(lp1.Low(n.Next(), cutoff), cutoff * 1.5);
        thump.Step(70.0 + 90.0 * Exp(-t / 0.05));
        const double body = thump.Sine() * Strike(t, 0.002, 0.12);
        const double r = n.Next();
        const double crackle = (r > 0.985 ? 1.0 : (r < -0.985 ? -1.0 : 0.0)) * Exp(-t / 0.3);
        s[i] = Soft(2.0 * (1.4 * hiss * Strike(t, 0.002, 0.26) + 0.45 * body + 0.3 * crackle));
    }
    return Finish(s, kDeath, 0.5, 60.0);
}

// One struck bell: inharmonic partials, each decaying faster than the last.
void AddBell(Samples& s, double start, double freq, double amp, double tau) {
    static const double ratio[] = {1.0, 2.0, 3.01, 4.17, 5.43};
    static const double level[] = {1.0, 0.45, 0.22, 0.12, 0.06};
    for (int p = 0; p < 5; ++p) {
        const double f = freq * ratio[p];
        if (f > kWaveRate * 0.45) continue;
        const double tp = tau / (1.0 + 0.8 * p);
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = TimeOf(i) - start;
            if (t < 0.0) continue;
            s[i] += amp * level[p] * Sin1(f * t) * Strike(t, 0.0015, tp);
        }
    }
}

// Slot 7: a block vanishes, the game's reward. Two bright bell notes a fifth
// apart, quick enough for long chains.
std::vector<int16_t> Chime() {
    Samples s = Blank(0.55);
    AddBell(s, 0.0, 1318.5, 0.8, 0.22);     // E6
    AddBell(s, 0.055, 1975.5, 0.7, 0.25);   // B6
    AddBell(s, 0.055, 2637.0, 0.18, 0.15);  // E7 glint
    return Finish(s, kReward, 0.5, 30.0);
}

// Slot 8: an enemy rises out of the floor. A vowel-like moan that swells
// and bends upward, pitched where small speakers still carry it; short,
// since in the high rounds one rises every second or so.
constexpr double kMoanSeconds = 0.24;
std::vector<int16_t> Moan() {
    Samples s = Blank(kMoanSeconds);
    Osc a, vib;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        vib.Step(5.0);
        const double base = (220.0 + 110.0 * Clamp(t / 0.2, 0.0, 1.0)) * (1.0 + 0.025 * vib.Sine());
        a.Step(base);
        const double u = Clamp(t / kMoanSeconds, 0.0, 1.0);
        const double f1 = 650.0 + 250.0 * u, f2 = 1200.0 + 300.0 * u;  // "oo" opening to "oh"
        // The voice's harmonics weighted by its two formants; spread phases
        // keep the peaks low.
        double v = 0.0;
        for (int h = 1; h <= 14; ++h) {
            const double f = h * base;
            const double d1 = (f - f1) / 220.0, d2 = (f - f2) / 320.0;
            const double w = 1.0 / (1.0 + d1 * d1) + 0.7 / (1.0 + d2 * d2);
            v += w / h * Sin1(h * a.phase + 0.37 * h * h);
        }
        // It swells, then dies away: heard as loud, over less time.
        const double env = Clamp(t / 0.04, 0.0, 1.0) * Exp(-(t > 0.04 ? t - 0.04 : 0.0) / 0.06) *
                           Clamp((kMoanSeconds - t) / 0.05, 0.0, 1.0);
        s[i] = v * env;
    }
    return Finish(s, kRising, 5.0, 20.0);
}

// Slot 10: a vacancy starts to refill. A short, clean blip.
std::vector<int16_t> Blip() {
    Samples s = Blank(0.09);
    Osc o;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        o.Step(t < 0.015 ? 880.0 : 1174.7);
        const double p = o.phase;
        s[i] = (Sin1(p) + 0.15 * Sin1(3.0 * p)) * Strike(t, 0.003, 0.035);
    }
    return Finish(s, kAction, 1.0, 10.0);
}

// Slot 11: defined but never requested; a soft pop.
std::vector<int16_t> Pop() {
    Samples s = Blank(0.15);
    Osc o;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        o.Step(420.0 + 200.0 * Exp(-t / 0.02));
        s[i] = o.Sine() * Strike(t, 0.002, 0.04);
    }
    return Finish(s, kQuiet, 1.0, 10.0);
}

// Slot 13: a pick-up starts. A wooden tock: a dry click over two short
// resonances, long enough to carry over the tune.
std::vector<int16_t> Click() {
    Samples s = Blank(0.13);
    Noise n{0xC0FFEEu};
    OnePole lp;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        const double x = n.Next();
        const double tick = (x - lp.Low(x, 1500.0)) * Strike(t, 0.0003, 0.003);
        const double body = Sin1(1245.0 * t) * Strike(t, 0.0008, 0.036) * 0.8 +
                            Sin1(2490.0 * t + 0.1) * Strike(t, 0.0005, 0.010) * 0.35 +
                            Sin1(620.0 * t) * Strike(t, 0.001, 0.018) * 0.3;
        s[i] = 0.3 * tick + body;
    }
    return Finish(s, kAction, 0.0, 15.0);
}

// Slot 14: a capsule pops. A high, round beep after a tiny pop.
std::vector<int16_t> HighBeep() {
    Samples s = Blank(0.13);
    Noise n{0xBEEFu};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        const double p = 2093.0 * t;  // C7
        const double tone = Sin1(p) + 0.3 * Sin1(3.0 * p) + 0.1 * Sin1(5.0 * p) * Exp(-t / 0.02);
        const double env = Clamp(t / 0.003, 0.0, 1.0) * Clamp((0.13 - t) / 0.035, 0.0, 1.0);
        const double pop = n.Next() * Strike(t, 0.0005, 0.004);
        s[i] = 0.8 * tone * env + 0.6 * pop;
    }
    return Finish(s, kReward, 0.0, 8.0);
}

// Slot 15: a star or moon is collected. The two-step coin tone with a
// trail of tiny glints above it.
std::vector<int16_t> CoinSparkle() {
    Samples s = Blank(0.42);
    Osc o;
    OnePole lp;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        o.Step(t < 0.065 ? 987.8 : 1318.5);  // B5 -> E6
        const double env = t < 0.065 ? Clamp(t / 0.002, 0.0, 1.0) : Strike(t - 0.065, 0.001, 0.13);
        s[i] = lp.Low(o.Pulse(0.5), 6000.0) * env * 0.55;
    }
    static const double glint[] = {3951.1, 5274.0, 4698.6, 6271.9, 5274.0, 7040.0};
    for (int g = 0; g < 6; ++g) {
        const double start = 0.07 + 0.045 * g;
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = TimeOf(i) - start;
            if (t >= 0.0)
                s[i] += 0.22 * Sin1(glint[g] * t) * Strike(t, 0.001, 0.03) * (1.0 - 0.1 * g);
        }
    }
    return Finish(s, kReward, 0.5, 25.0);
}

// Slot 16: a heart or clock is collected, the rarer reward. A short brassy
// fanfare rising through a major chord to a held top note with vibrato,
// lower and fuller than the coin of slot 15.
std::vector<int16_t> Fanfare() {
    Samples s = Blank(0.62);
    static const double note[4] = {523.25, 659.26, 783.99, 1046.5};  // C5 E5 G5 C6
    static const double at[4] = {0.0, 0.07, 0.14, 0.21};
    Osc o, p, vib;
    OnePole lp;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        int k = 0;
        while (k < 3 && t >= at[k + 1]) ++k;
        const double since = t - at[k];
        vib.Step(6.5);
        const double depth = k == 3 && since > 0.08 ? 0.012 : 0.0;
        const double f = note[k] * (1.0 + depth * vib.Sine());
        o.Step(f);
        p.Step(f * 1.004);
        // Each note swells from where the last one sank to, so the notes
        // join without a click, and the brass brightens as it swells.
        const double floor = k == 0 ? 0.0 : 0.62;
        const double swell = floor + (1.0 - floor) * Clamp(since / 0.012, 0.0, 1.0);
        const double sink = k < 3 ? 0.6 + 0.4 * Exp(-since / 0.025) : Exp(-since / 0.3);
        const double level = swell * sink;
        const double cutoff = 1500.0 + 3500.0 * level;
        const double brass = lp.Low(0.6 * o.Saw() + 0.4 * p.Pulse(0.3), cutoff);
        s[i] = brass * level;
    }
    return Finish(s, kBonus, 0.5, 40.0);
}

// ------------------------------------------------------------ wave files

void Put16(std::string& b, uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

std::string WaveFile(const std::vector<int16_t>& pcm) {
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    std::string b = "RIFF";
    Put32(b, 36 + dataBytes);
    b += "WAVEfmt ";
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, kWaveRate);
    Put32(b, kWaveRate * 2);
    Put16(b, 2);
    Put16(b, 16);
    b += "data";
    Put32(b, dataBytes);
    for (int16_t v : pcm) Put16(b, static_cast<uint16_t>(v));
    return b;
}

}  // namespace snd

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    struct Effect {
        const char* name;
        std::vector<int16_t> (*make)();
    };
    const Effect effects[] = {
        {"mecha09_r.wav", snd::Zap},       {"puu78.wav", snd::ShieldToot},
        {"power22.wav", snd::Whoosh},      {"puu58.wav", snd::DullToot},
        {"voice030.wav", snd::Squeal},     {"noise15.wav", snd::Crash},
        {"open13.wav", snd::Chime},        {"voice005.wav", snd::Moan},
        {"puu25.wav", snd::Blip},          {"puu03.wav", snd::Pop},
        {"push01.wav", snd::Click},        {"pi24.wav", snd::HighBeep},
        {"chari08.wav", snd::CoinSparkle}, {"cursor08.wav", snd::Fanfare},
    };
    for (const Effect& e : effects) {
        if (!WriteFile(dir + "/" + e.name, snd::WaveFile(e.make()))) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), e.name);
            return 1;
        }
    }
    const struct {
        const char* name;
        std::string bytes;
    } tunes[] = {{"torvalune.mid", snd::MainTune()}, {"gameover.mid", snd::GameOverTune()}};
    for (const auto& t : tunes) {
        if (!WriteFile(dir + "/" + t.name, t.bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), t.name);
            return 1;
        }
    }
    return 0;
}

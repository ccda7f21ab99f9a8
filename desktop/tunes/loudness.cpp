#include "desktop/tunes/loudness.h"

#include <cmath>

namespace {

constexpr double kAbsoluteGate = -70.0;  // LUFS
constexpr double kRelativeGate = -10.0;  // LU under the ungated loudness
constexpr int kSubBlocks = 4;            // a 400 ms block, overlapping by 300 ms
constexpr double kSilence = -120.0;

double Lufs(double meanSquare) {
    return meanSquare > 0 ? -0.691 + 10.0 * std::log10(meanSquare) : kSilence;
}

}  // namespace

void StartLoudness(LoudnessMeter& m, int32_t rate) {
    m = LoudnessMeter{};
    // The K-weighting's two stages, derived for the rate: a high shelf of
    // +4 dB above about 1.7 kHz (the head's effect), then a high-pass
    // around 38 Hz.
    double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    double k = std::tan(M_PI * f0 / rate);
    const double vh = std::pow(10.0, gain / 20.0), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    const LoudnessMeter::Biquad shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                                      (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                                      (1.0 - k / q + k * k) / a0};
    f0 = 38.13547087602444, q = 0.5003270373238773;
    k = std::tan(M_PI * f0 / rate);
    a0 = 1.0 + k / q + k * k;
    const LoudnessMeter::Biquad highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0,
                                         (1.0 - k / q + k * k) / a0};
    for (int c = 0; c < 2; ++c) m.shelf[c] = shelf, m.highPass[c] = highPass;
    m.blockFrames = rate / 10;
}

void AddLoudness(LoudnessMeter& m, const float* stereo, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            const double y = m.highPass[c].Run(m.shelf[c].Run(stereo[2 * i + c]));
            m.blockSum += y * y;
        }
        if (++m.inBlock == m.blockFrames) {
            m.blocks.push_back(m.blockSum / m.blockFrames);
            m.blockSum = 0;
            m.inBlock = 0;
        }
    }
}

double IntegratedLoudness(const LoudnessMeter& m) {
    // The 400 ms blocks above the absolute gate, then those within 10 LU
    // of their mean.
    const auto gated = [&](double gate, double* mean) {
        double sum = 0;
        int n = 0;
        for (size_t b = 0; b + kSubBlocks <= m.blocks.size(); ++b) {
            double ms = 0;
            for (int i = 0; i < kSubBlocks; ++i) ms += m.blocks[b + i];
            ms /= kSubBlocks;
            if (Lufs(ms) > gate) sum += ms, ++n;
        }
        *mean = n ? sum / n : 0.0;
        return n;
    };
    double mean = 0;
    if (!gated(kAbsoluteGate, &mean)) return kSilence;
    gated(Lufs(mean) + kRelativeGate, &mean);
    return Lufs(mean);
}

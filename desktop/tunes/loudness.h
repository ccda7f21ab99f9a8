// The loudness of a rendered passage as ITU-R BS.1770 measures it (the
// K-weighted, gated integrated loudness of EBU R128), in LUFS: how loud a
// tune sounds whatever soundfont rendered it, so that each can be set to
// its level.
#pragma once

#include <cstdint>
#include <vector>

struct LoudnessMeter {
    struct Biquad {
        double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
        double Run(double x) {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    Biquad shelf[2], highPass[2];  // per channel
    int32_t blockFrames = 0;       // 100 ms
    int32_t inBlock = 0;
    double blockSum = 0;
    std::vector<double> blocks;  // the mean square of each 100 ms, both channels summed
};

void StartLoudness(LoudnessMeter& m, int32_t rate);
// Interleaved stereo samples, full scale at 1.0.
void AddLoudness(LoudnessMeter& m, const float* stereo, int32_t frames);
// The integrated loudness so far; -70 or less when all is silence.
double IntegratedLoudness(const LoudnessMeter& m);

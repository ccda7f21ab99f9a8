// The tunes' loudness meter against the reference signals of EBU Tech 3341:
// sines whose loudness is known, gated as the standard gates.
#include "desktop/tunes/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Sections of a 1 kHz sine at dBFS levels (or silence), both channels.
struct Section {
    double seconds, dbfs;
    bool right = true;  // the right channel too, or only the left
};

double Measure(const std::vector<Section>& sections, int rate, double hz = 1000.0) {
    LoudnessMeter m;
    StartLoudness(m, rate);
    std::vector<float> buffer;
    int64_t t = 0;
    for (const Section& s : sections) {
        const double a = std::isinf(s.dbfs) ? 0.0 : std::pow(10.0, s.dbfs / 20.0);
        const int64_t n = int64_t(s.seconds * rate);
        buffer.assign(size_t(2 * n), 0.0f);
        for (int64_t i = 0; i < n; ++i, ++t) {
            const float v = float(a * std::sin(2.0 * M_PI * hz * double(t) / rate));
            buffer[size_t(2 * i)] = v;
            buffer[size_t(2 * i + 1)] = s.right ? v : 0.0f;
        }
        AddLoudness(m, buffer.data(), int32_t(n));
    }
    return IntegratedLoudness(m);
}

TEST(Loudness, ReadsTheReferenceSinesAsTheStandardDoes) {
    struct Case {
        const char* what;
        std::vector<Section> sections;
        double lufs;
    };
    const double silence = -INFINITY;
    const Case cases[] = {
        {"a stereo sine at -23 dBFS (case 1)", {{20, -23}}, -23.0},
        {"at -33 dBFS (case 2)", {{20, -33}}, -33.0},
        {"-36, -23, -36: the quiet parts gated out (case 3)",
         {{10, -36}, {60, -23}, {10, -36}},
         -23.0},
        {"-72, -36, -23, -36, -72 (case 4)",
         {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}},
         -23.0},
        {"silence around it counts for nothing", {{5, silence}, {20, -23}, {5, silence}}, -23.0},
        {"one channel: 3 dB less", {{20, -20, false}}, -23.0},
    };
    for (const Case& c : cases)
        for (int rate : {44100, 48000}) {
            SCOPED_TRACE(c.what);
            EXPECT_NEAR(Measure(c.sections, rate), c.lufs, 0.1) << rate;
        }
    // The K-weighting: the low end counts less, the top a little more.
    EXPECT_LT(Measure({{20, -23}}, 44100, 40.0), -23.5);
    EXPECT_GT(Measure({{20, -23}}, 44100, 4000.0), -22.0);
    EXPECT_LE(Measure({{20, silence}}, 44100), -70.0);
}

}  // namespace

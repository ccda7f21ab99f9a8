// torvalune_bench: Google Benchmark over the game's hot paths, followed by
// the ratios the game is held to, taken from this same run (these machines
// are noisy; ratios measured together are what can be compared).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench.h"
#include "video/present.h"

namespace {

// Runs the registered benchmarks and prints, after the usual console table, ratios between their
// median times, some with a holds or MISSES verdict. The reporter stores times by run name as
// results arrive, and its final step looks them up by the same strings the Register functions
// used, so renaming a benchmark there silently drops its ratio here. main enters a temporary
// directory first, then registers, runs and cleans up.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string chosen) : chosen_(std::move(chosen)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // The adjusted time is in the run's own unit, and the multiplier is units per second,
            // so this yields nanoseconds: 2.5 ms is 2.5 / 1e3 * 1e9 = 2.5e6. Runs registered in
            // milliseconds can then be divided by runs in nanoseconds.
            const double ns =
                r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
            // Repetitions share one run name, so each adds a sample to the same vector.
            if (r.run_type == Run::RT_Iteration)
                times_[r.run_name.str()].push_back(ns);
            else if (r.aggregate_name == "median")  // only the aggregates are reported
                medians_[r.run_name.str()] = ns;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (median ns per iteration of this run)\n");
        for (const char* frame : {"play", "open", "wipe"}) {
            const std::string b = std::string("Compose/") + frame + "/";
            Ratio(std::string(frame) + " frame: ours / floor (working set)", b + "ours",
                  b + "floor", 4.0, true);
            // A target of 0 prints the ratio without a verdict.
            Ratio(std::string(frame) + " frame: ours / floor (8 MB buffers)", b + "ours",
                  b + "floor_l3", 0, true);
            // Ours is the divisor here, so larger is better and the target is a lower bound.
            Ratio(std::string(frame) + " frame: SDL_BlitSurface / ours", b + "sdl_blit", b + "ours",
                  6.0, false);
        }
        Ratio("paint 1:1 / memcpy 640x480x4", "Present/paint_1to1", "Present/memcpy_640x480x4", 4.0,
              true);
        Ratio("convert + paint 1:1 / memcpy 640x480x4", "Present/convert+paint_1to1",
              "Present/memcpy_640x480x4", 4.0, true);
        Ratio("conversion cold / memcpy cold", "Present/convert_cold/" + chosen_,
              "Present/convert_cold/memcpy_640x480x4_cold", 4.0, true);
        Ratio("3x: cairo scaling + convert / fused 3x convert + copy",
              "Present/convert+paint_1920x1440_3x_cairo_nearest",
              "Present/convert_3x+paint_1920x1440", 0, false);
        Ratio("1920x1080 default filter / nearest",
              "Present/paint_1920x1080_stretch_default_filter",
              "Present/paint_1920x1080_stretch_nearest", 0, false);
        for (const char* tick : {"Tick/busy/updates", "Tick/blasting/updates"}) {
            const double ns = Median(tick);
            if (ns <= 0) continue;
            // 14 ms is 14e6 ns: a median tick of 70,000 ns gives 0.5 % and holds.
            const double share = ns / 14e6 * 100;
            std::printf("  %-46s %8.3f %% of 14 ms   (target <= 1 %%)  %s\n", tick, share,
                        share <= 1.0 ? "holds" : "MISSES");
        }
        const double drawing = Median("Session/drawing"), bare = Median("Session/no_drawing");
        if (drawing > 0 && bare > 0)
            std::printf("  %-46s %8.3f x\n", "session without drawing, speed-up", drawing / bare);
    }

private:
    // Prefers the median of the single repetitions, falls back to the library's aggregate, and
    // returns -1 for a name that did not run, for instance one filtered out.
    double Median(const std::string& name) const {
        auto it = times_.find(name);
        if (it == times_.end() || it->second.empty()) {
            auto m = medians_.find(name);
            return m == medians_.end() ? -1 : m->second;
        }
        // Sorts a copy, since the method is const.
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        // An even count averages the middle two: 1, 2, 4, 10 gives 3.
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    // at most: a / b <= target holds; else a / b >= target holds.
    void Ratio(const std::string& what, const std::string& a, const std::string& b, double target,
               bool atMost) const {
        const double x = Median(a), y = Median(b);
        // Skips the line when either side is missing (-1), and keeps zero out of the division.
        if (x <= 0 || y <= 0) return;
        const double r = x / y;
        if (target <= 0) {
            std::printf("  %-46s %8.2f x\n", what.c_str(), r);
            return;
        }
        const bool ok = atMost ? r <= target : r >= target;
        std::printf("  %-46s %8.2f x   (target %s %.0f x)  %s\n", what.c_str(), r,
                    atMost ? "<=" : ">=", target, ok ? "holds" : "MISSES");
    }

    std::string chosen_;
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    // The sessions read and write the high-score file: keep it out of the tree.
    char dir[] = "/tmp/torvalune-bench-XXXXXX";
    // mkdtemp writes the real name into dir, which the removal at the end reuses; the path is
    // absolute, so it still resolves after chdir.
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        std::perror("torvalune_bench: temporary directory");
        return 1;
    }
    // Initialize takes the flags it knows out of argv; whatever remains is reported as
    // unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterComposeBenchmarks();
    RegisterTickBenchmarks();
    RegisterPresentBenchmarks();
    RatioReporter reporter(ConvertFormName(ChosenConvertForm()));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    // With the error_code overload a failed removal does not throw. The exit status stays 0 even
    // when a ratio misses its target.
    std::filesystem::remove_all(dir, ec);
    return 0;
}

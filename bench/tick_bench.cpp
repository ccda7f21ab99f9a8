// Game ticks: the five play updates alone on a crowded round-99 board, and
// whole sessions through GameTick as the headless replay runs them, with
// and without the drawing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/crowd.h"
#include "game/game.h"
#include "headless/input_headless.h"
#include "headless/playback_headless.h"
#include "video/video.h"
#include "world/random.h"

namespace {

// The crowd changes as it is ticked (enemies walk off, shots fly out);
// it is put back this often, and the copy is part of the time measured.
constexpr int kTicksPerRestore = 16;

WorldSnapshot g_snapshot;

void BM_Tick(benchmark::State& state, Crowd kind, bool draw) {
    StartHeadless();
    BuildCrowd(kind);
    const CrowdCounts crowd = CountCrowd();
    TakeSnapshot(g_snapshot);
    int n = 0;
    for (auto _ : state) {
        if (++n == kTicksPerRestore) {
            n = 0;
            RestoreSnapshot(g_snapshot);
            ClearSoundRequests();
        }
        PlayUpdates();
        if (draw) DrawGameScreen();
        benchmark::ClobberMemory();
    }
    state.counters["ticks/s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["enemies"] = crowd.enemies;
    state.counters["shots"] = crowd.shots;
    state.counters["effects"] = crowd.effects;
}

std::vector<ScriptStep> g_script;

void LoadScript() {
    const std::string path = std::string(TORVALUNE_BENCH_DIR) + "/play.script";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!in || !ParseButtonScript(text.str(), g_script, error)) {
        std::fprintf(stderr, "bench: %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
}

// One iteration is a whole session from the boot tick, like a replay run.
void BM_Session(benchmark::State& state, bool draw) {
    StartHeadless();
    const int64_t ticks = ScriptLength(g_script);
    for (auto _ : state) {
        ResetWorld();
        Srand(1);
        SetInputScript(g_script);
        g_bBackBufferReady = draw;  // off: every draw call returns at once
        for (int64_t t = 0; t < ticks; ++t) {
            GameTick();
            ClearSoundRequests();
        }
        g_bBackBufferReady = true;
        benchmark::ClobberMemory();
    }
    state.counters["ticks/s"] =
        benchmark::Counter(double(ticks), benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(state.iterations() * ticks);
}

}  // namespace

void RegisterTickBenchmarks() {
    LoadScript();
    benchmark::RegisterBenchmark("Tick/busy/updates", BM_Tick, Crowd::Busy, false);
    benchmark::RegisterBenchmark("Tick/blasting/updates", BM_Tick, Crowd::Blasting, false);
    benchmark::RegisterBenchmark("Tick/busy/updates+draw", BM_Tick, Crowd::Busy, true);
    benchmark::RegisterBenchmark("Session/drawing", BM_Session, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Session/no_drawing", BM_Session, false)
        ->Unit(benchmark::kMillisecond);
}

#!/usr/bin/env bash
# The performance suite: installs what is missing, builds the Release tree
# build-bench, runs the benchmarks (their ratios are printed at the end of
# that part), times the replay tool, and measures the running program under
# Xvfb (60 s of play on a warm X server with the FluidR3 soundfont, 10 s on
# a fresh one, 20 s at 3 x, 20 s with the TimGM6mb soundfont), and again on
# Wayland in a headless sway (bench/live_wayland.py, 1 x, 3 x and output scale 2).
# Results go to build-bench/results/.
#
# usage: scripts/bench.sh [--no-live] [--seconds N] [--update-docs]
#   --update-docs  copies the frame-time plot to docs/perf-frames.png
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
live=1 seconds=60 fresh_seconds=10 scaled_seconds=20 replays=5 docs=0
while [ $# -gt 0 ]; do
    case "$1" in
        --no-live) live=0 ;;
        --seconds) seconds=$2; shift ;;
        --update-docs) docs=1 ;;
        *) echo "usage: scripts/bench.sh [--no-live] [--seconds N] [--update-docs]" >&2; exit 2 ;;
    esac
    shift
done
scripts/deps.sh test
scripts/deps.sh bench
build=build-bench
out=$(pwd)/$build/results
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVALUNE_BENCH=ON >/dev/null
targets="torvalune_bench torvalune-replay torvalune-live-report"
[ $live -eq 1 ] && targets="$targets torvalune-probe torvalune-launch torvalune-wayland-keys"
cmake --build $build --target $targets
mkdir -p $out
echo "== machine: $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== benchmarks"
# Repetitions in random order, so that a busy moment of the machine hits
# every benchmark alike; the ratios use the medians.
$build/bench/torvalune_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.1 --benchmark_report_aggregates_only=true \
    --benchmark_out=$out/bench.json --benchmark_out_format=json | tee $out/bench.txt

echo "== the replay tool, as a process, $replays runs"
ticks=$(awk '!/^#/ && NF {n += $1} END {print n}' bench/play.script)
: >$out/replay-runs.txt
for _ in $(seq $replays); do
    start=$(date +%s%N)
    $build/tools/torvalune-replay --input bench/play.script >/dev/null
    end=$(date +%s%N)
    echo $((end - start)) >>$out/replay-runs.txt
done
sort -n $out/replay-runs.txt | awk -v t="$ticks" '{ns[NR] = $1}
    END {m = NR % 2 ? ns[(NR + 1) / 2] : (ns[NR / 2] + ns[NR / 2 + 1]) / 2
         printf "torvalune-replay --input bench/play.script: %d ticks, median %.3f s (%.0f ticks/s), fastest %.3f s, slowest %.3f s over %d runs (start-up included)\n",
                t, m / 1e9, t / (m / 1e9), ns[1] / 1e9, ns[NR] / 1e9, NR}' |
    tee $out/replay.txt

if [ $live -eq 1 ]; then
    echo "== the running program under Xvfb: $fresh_seconds s on a fresh X server, $seconds s warm, $scaled_seconds s at 3 x, $scaled_seconds s with TimGM6mb"
    bench/live.sh $build $out/live "$seconds" "$fresh_seconds" "$scaled_seconds"
    : >$out/live.txt
    # The resident memory each run's soundfont is held to.
    for run in warm fresh 3x timgm; do
        case $run in
            warm) s=$seconds mb=75 ;; fresh) s=$fresh_seconds mb= ;; 3x) s=$scaled_seconds mb= ;;
            timgm) s=$scaled_seconds mb=55 ;;
        esac
        echo "-- $run" | tee -a $out/live.txt
        $build/bench/torvalune-live-report $out/live/$run/probe.log $out/live/$run/samples.txt "$s" \
            $out/perf-frames-$run.png $mb | tee -a $out/live.txt
    done
    echo "== the running program on Wayland (headless sway): $seconds s at 1 x, $scaled_seconds s at 3 x and at output scale 2"
    python3 bench/live_wayland.py $build $out/live "$seconds" "$scaled_seconds"
    for run in wl-1x wl-3x wl-hidpi; do
        s=$seconds
        [ $run != wl-1x ] && s=$scaled_seconds
        echo "-- $run" | tee -a $out/live.txt
        $build/bench/torvalune-live-report $out/live/$run/probe.log $out/live/$run/samples.txt "$s" \
            $out/perf-frames-$run.png | tee -a $out/live.txt
    done
    cp $out/perf-frames-warm.png $out/perf-frames.png
    [ $docs -eq 1 ] && cp $out/perf-frames.png docs/perf-frames.png
fi
echo "== results in $out/"

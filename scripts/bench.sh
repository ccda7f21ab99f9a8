#!/usr/bin/env bash
# The performance suite: installs what is missing, builds the Release tree
# build-bench, runs the benchmarks (their ratios are printed at the end of
# that part), times the replay tool, and measures the running program under
# Xvfb for 30 s of play. Results go to build-bench/results/.
#
# usage: scripts/bench.sh [--no-live] [--seconds N] [--update-docs]
#   --update-docs  copies the frame-time plot to docs/perf-frames.png
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
live=1 seconds=30 docs=0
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
build=build-bench
out=$(pwd)/$build/results
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVALUNE_BENCH=ON >/dev/null
targets="torvalune_bench torvalune-replay torvalune-live-report"
[ $live -eq 1 ] && targets="$targets torvalune-probe torvalune-launch"
cmake --build $build --target $targets
mkdir -p $out
echo "== machine: $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== the present path: nearest-neighbour scaling from an RGB24 picture"
if grep -q "CAIRO_FILTER_NEAREST" video/display_gtk.cpp &&
    grep -q "CAIRO_FORMAT_RGB24" video/display_gtk.cpp &&
    ! grep -Eq "CAIRO_FILTER_(GOOD|BEST|BILINEAR|GAUSSIAN)" video/display_gtk.cpp; then
    echo "video/display_gtk.cpp: RGB24 picture, CAIRO_FILTER_NEAREST, no smoothing filter"
else
    echo "video/display_gtk.cpp: the picture is not shown nearest-neighbour from RGB24" >&2
fi

echo "== benchmarks"
# Repetitions in random order, so that a busy moment of the machine hits
# every benchmark alike; the ratios use the medians.
$build/bench/torvalune_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.1 --benchmark_report_aggregates_only=true \
    --benchmark_out=$out/bench.json --benchmark_out_format=json | tee $out/bench.txt

echo "== the replay tool, as a process"
ticks=$(awk '!/^#/ && NF {n += $1} END {print n}' bench/play.script)
start=$(date +%s%N)
$build/tools/torvalune-replay --input bench/play.script >/dev/null
end=$(date +%s%N)
awk -v t="$ticks" -v ns=$((end - start)) \
    'BEGIN {printf "torvalune-replay --input bench/play.script: %d ticks in %.3f s, %.0f ticks/s (start-up included)\n", t, ns / 1e9, t / (ns / 1e9)}' |
    tee $out/replay.txt

if [ $live -eq 1 ]; then
    echo "== the running program: $seconds s of play under Xvfb"
    bench/live.sh $build $out/live "$seconds"
    $build/bench/torvalune-live-report $out/live/probe.log $out/live/samples.txt "$seconds" \
        $out/perf-frames.png | tee $out/live.txt
    [ $docs -eq 1 ] && cp $out/perf-frames.png docs/perf-frames.png
fi
echo "== results in $out/"

#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# the headless suite again under AddressSanitizer and UBSan, every fuzzer for
# a bounded time, a bounded soak, and last the normal build's full suite.
#
#   ./test.sh --long                 fuzzers 10 min each, soak 20M ticks a shard
#   TORVALUNE_FUZZ_SECONDS=N         seconds per fuzzer (default 45)
#   TORVALUNE_SOAK_TICKS=N           ticks per soak shard (default 2000000)
#   TORVALUNE_QUICK=1                the normal build's suite only
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
long=0
for arg in "$@"; do
  case "$arg" in
    --long) long=1 ;;
    *) echo "test.sh: unknown argument \"$arg\" (only --long)" >&2; exit 2 ;;
  esac
done
scripts/deps.sh test
scripts/check_format.sh
jobs="$(nproc)"
root="$PWD"

# --- The normal build.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTORVALUNE_TESTS=ON -DTORVALUNE_BENCH=ON >/dev/null
cmake --build build -j "$jobs"

if [ "${TORVALUNE_QUICK:-0}" != 1 ]; then
  fuzz_seconds="${TORVALUNE_FUZZ_SECONDS:-$((long ? 600 : 45))}"
  soak_ticks="${TORVALUNE_SOAK_TICKS:-$((long ? 20000000 : 2000000))}"
  symbolizer="$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)"
  [ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

  # --- The headless suite, the fuzz regressions and the soak, sanitized.
  # Only those are built here (the suites needing a window or a sound
  # driver run in the normal build), so their placeholders are left out.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORVALUNE_SANITIZE=ON -DTORVALUNE_DESKTOP=OFF -DTORVALUNE_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$jobs" --target torvalune_tests fuzz_regressions fuzz_make_corpus \
    torvalune-soak
  # Its summary stays out of the way: the normal suite's closes the run.
  if ! ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '_NOT_BUILT$' \
    >build-asan/ctest.log 2>&1; then
    cat build-asan/ctest.log
    echo "test.sh: the sanitizer build's suite failed" >&2
    exit 1
  fi
  echo "sanitizer build: $(grep -Eo 'out of [0-9]+' build-asan/ctest.log | tail -1 | cut -d' ' -f3) suite tests clean"

  # --- Every fuzzer for a bounded time, as many at once as there are cores.
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORVALUNE_SANITIZE=ON -DTORVALUNE_FUZZ=ON -DTORVALUNE_DESKTOP=OFF -DTORVALUNE_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzzers
  mkdir -p build-fuzz/artifacts
  fuzz_one() {
    local name="$1" max_len=4096 limits=()
    case "$name" in
      bmp | palette) max_len=20000 ;;
      # A wave file may claim gigabytes; SDL asks for them and touches little.
      sound) limits=(-malloc_limit_mb=4096 -rss_limit_mb=3072) ;;
    esac
    mkdir -p "build-fuzz/corpus/$name"
    if "build-fuzz/tests/fuzz_$name" -max_total_time="$fuzz_seconds" -max_len="$max_len" -timeout=20 \
      "${limits[@]}" \
      -print_final_stats=1 -artifact_prefix="$root/build-fuzz/artifacts/$name-" \
      "$root/build-fuzz/corpus/$name" "$root/tests/fuzz/corpus/$name" >"build-fuzz/fuzz-$name.log" 2>&1; then
      echo "fuzz $name: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "build-fuzz/fuzz-$name.log" | grep -Eo '[0-9]+$') inputs in ${fuzz_seconds} s, no fault"
    else
      tail -n 60 "build-fuzz/fuzz-$name.log"
      echo "test.sh: fuzz $name found a fault; the input is in build-fuzz/artifacts/ (keep it in tests/fuzz/regressions/$name/)" >&2
      return 1
    fi
  }
  pids=()
  status=0
  for name in bmp palette highscore script soundfont sound; do
    [ -x "build-fuzz/tests/fuzz_$name" ] || continue  # sound: only with SDL2_mixer
    fuzz_one "$name" &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$jobs" ]; then
      wait "${pids[0]}" || status=1
      pids=("${pids[@]:1}")
    fi
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  [ "$status" -eq 0 ] || exit 1

  # --- The soak, sanitized: two shards share the 99 rounds.
  pids=()
  for shard in 0 1; do
    (cd build-asan && tests/torvalune-soak --ticks "$soak_ticks" --seed 1 --shard "$shard/2" \
      --require-all-rounds --quiet >"soak-$shard.log" 2>&1) &
    pids+=($!)
  done
  for i in 0 1; do
    if wait "${pids[$i]}"; then
      cat "build-asan/soak-$i.log"
    else
      cat "build-asan/soak-$i.log"
      status=1
    fi
  done
  [ "$status" -eq 0 ] || { echo "test.sh: the soak failed" >&2; exit 1; }
fi

# --- The normal build's whole suite; its summary is the last line.
ctest --test-dir build --output-on-failure -j "$jobs"

#!/usr/bin/env bash
# The game on another Debian architecture, built with Debian's cross
# compiler and run under qemu-user: the same golden game, hash for hash.
#   cross_test.sh reference NATIVE_REPLAY OUT
#       the native replay tool's run of the golden mash: per-tick state
#       hashes, sound log and frame hashes into OUT.{hashes,sounds,frames}
#   cross_test.sh ARCH SOURCE BUILD REFERENCE [short]
#       builds the core, the headless platform, the replay tool, the
#       generators and the headless suite for ARCH (s390x, arm64, armhf,
#       i386) into BUILD and runs them under qemu: the golden mash gives
#       exactly REFERENCE's files, and the suite passes. "short" plays the
#       first 20 000 ticks of the mash and leaves the suite out;
#       "small-short" does so on a machine of fewer than 8 cores.
# TORVALUNE_CROSS_JOBS: compile jobs (default: a quarter of the cores).
set -euo pipefail
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$1" = reference ]; then
    replay=$2 out=$3
    mkdir -p "${out%/*}"
    "$replay" --seed 4242 --input "${TORVALUNE_SOURCE_DIR}/tests/golden/mash.txt" \
        --hashes "$out.hashes" --sounds "$out.sounds" --frame-hashes "$out.frames"
    echo "reference: $(wc -l <"$out.hashes") ticks"
    exit 0
fi

arch=$1 source=$2 build=$3 reference=$4 mode=${5:-full}
if [ "$mode" = small-short ]; then
    mode=full
    [ "$(nproc)" -ge 8 ] || mode=short
fi
toolchain="$source/cmake/toolchains/$arch.cmake"
[ -f "$toolchain" ] || fail "no toolchain file for $arch"
triple=$(sed -n 's/^set(TORVALUNE_CROSS_TRIPLE \(.*\))$/\1/p' "$toolchain")
qemu=$(sed -n 's/^set(TORVALUNE_CROSS_QEMU \(.*\))$/\1/p' "$toolchain")
command -v "$triple-g++" >/dev/null || skip "$triple-g++ is not installed (g++-$triple)"
command -v "$qemu" >/dev/null || skip "$qemu is not installed (qemu-user)"
[ -f /usr/src/googletest/CMakeLists.txt ] || skip "no GoogleTest source in /usr/src/googletest"
for f in hashes sounds frames; do
    [ -s "$reference.$f" ] || fail "no native reference $reference.$f"
done
run() { "$qemu" -L "/usr/$triple" "$@"; }

jobs=${TORVALUNE_CROSS_JOBS:-$((($(nproc) + 3) / 4))}
mkdir -p "${build%/*}"
# Warnings are errors here: a warning only one architecture shows is
# likely a fault only it has.
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-Werror \
    -DTORVALUNE_DESKTOP=OFF -DTORVALUNE_BENCH=OFF -DTORVALUNE_PNG=OFF \
    >"$build.configure.log" 2>&1 || fail "configure: $(tail -n 30 "$build.configure.log")"
cmake --build "$build" -j "$jobs" --target torvalune_tests torvalune-replay make_sounds \
    fuzz_make_corpus fuzz_regressions >"$build.build.log" 2>&1 ||
    fail "build: $(grep -m 20 -E 'error|warning' "$build.build.log" || tail -n 30 "$build.build.log")"
file -L "$build/tools/torvalune-replay" | grep -q "dynamically linked" ||
    fail "the replay tool is not a $arch program: $(file -L "$build/tools/torvalune-replay")"

# The golden mash: every tick's state hash, every sound request and every
# frame as the native build has them.
ticks=$(wc -l <"$reference.hashes")
[ "$mode" = short ] && ticks=20000
out="$build/mash"
run "$build/tools/torvalune-replay" --seed 4242 --input "$source/tests/golden/mash.txt" \
    --ticks "$ticks" --hashes "$out.hashes" --sounds "$out.sounds" --frame-hashes "$out.frames" ||
    fail "the replay tool failed under $qemu"
# The first lines that differ, this build's marked ">".
compare() {
    cmp -s "$2" "$3" || fail "the $1 differ from $4: $(diff "$3" "$2" | head -n 6)"
}
awk '$1 % 500 == 0' "$out.hashes" >"$out.golden"
compare "state hashes" "$out.golden" <(head -n "$(wc -l <"$out.golden")" "$source/tests/golden/mash.hashes") \
    "tests/golden/mash.hashes"
compare "state hashes" "$out.hashes" <(head -n "$ticks" "$reference.hashes") "the native build's"
compare "frame hashes" "$out.frames" <(awk -v n="$ticks" '$1 <= n' "$reference.frames") "the native build's"
compare "sound requests" "$out.sounds" <(awk -v n="$ticks" '$1 <= n' "$reference.sounds") "the native build's"
echo "$arch: $ticks ticks of the golden mash: state hashes, frame hashes and sounds as native"

# The generators and the readers' fuzz regressions, and in full the
# headless suite, under the emulator (CMake runs them through it).
tests='^(sound_files_match_generator|fuzz_corpus_matches_generator|fuzz_regress_.*)$'
[ "$mode" = short ] || tests='^(torvalune_tests|sound_files_match_generator|fuzz_corpus_matches_generator|fuzz_regress_.*)$'
ctest --test-dir "$build" -R "$tests" --output-on-failure -j "$jobs" >"$build.ctest.log" 2>&1 ||
    fail "the suite under $qemu: $(grep -E 'Failed|FAILED|\*\*\*' "$build.ctest.log" | head -n 20)
$(tail -n 40 "$build.ctest.log")"
echo "$arch: $(grep -Eo '[0-9]+ tests failed out of [0-9]+|100% tests passed, 0 tests failed out of [0-9]+' "$build.ctest.log")"
echo "ok: $arch"

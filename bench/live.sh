#!/usr/bin/env bash
# The desktop program as a player runs it: under Xvfb with openbox, the
# measuring build (torvalune-probe) is started, the round select is held up
# for a while, a game is started and played with the arrow keys and the
# shield buttons through xdotool for SECONDS, then closed with Esc.
#
# usage: bench/live.sh BUILD_DIR OUT_DIR [SECONDS]
# writes OUT_DIR/probe.log (the probe's events) and OUT_DIR/samples.txt
# (/proc samples of the game's threads and of the X server). Every process
# started here is ended by its process id.
set -euo pipefail
build=$(realpath "$1")
out=$(realpath "$2")
seconds=${3:-30}
repo=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")
mkdir -p "$out"
work=$(mktemp -d /tmp/torvalune-live-XXXXXX)
ln -s "$repo/data" "$work/data"

xvfb= wm= game=
cleanup() {
    for pid in $game $wm $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number, told by Xvfb itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

# No sound card here: SDL's silent driver, which still mixes every sound.
(cd "$work" && SDL_AUDIODRIVER=dummy TORVALUNE_PROBE_LOG="$out/probe.log" \
    exec "$build/bench/torvalune-launch" --sample "$out/samples.txt" --also "$xvfb" \
    "$build/bench/torvalune-probe") >"$out/game-output.txt" 2>&1 &
game=$!
xdotool search --sync --onlyvisible --pid "$game" --name '^torvalune$' >/dev/null

hold() {  # key seconds
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}

sleep 1.5            # the title takes Enter only after 50 ticks
hold Up 4            # round select: a busier round than the first
hold Return 0.2
end=$((SECONDS + seconds + 3))
while [ $SECONDS -lt $end ]; do
    hold Right 0.6
    hold space 0.3
    hold Left 0.5
    hold Up 0.4
    xdotool keydown x; hold Down 0.4; xdotool keyup x
    hold c 0.5
    hold Left 0.6
    hold Down 0.3
    hold Right 0.5
    hold Return 0.1  # leaves a game-over screen, if it came to that
done
xdotool key Escape
for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done

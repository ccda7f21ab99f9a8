#!/usr/bin/env bash
# The desktop program as a player runs it: under one Xvfb with openbox, the
# measuring build (torvalune-probe) is started, the round select is held up
# for a while, a game is started and played with the arrow keys and the
# shield buttons through xdotool, then closed with Esc. It runs three times
# on the same X server:
#   fresh  the first program on the new server, FRESH_SECONDS of play
#   warm   again on the now warm server, as on a desktop, SECONDS of play,
#          with the FluidR3 soundfont where it is installed
#   3x     again with GDK_SCALE=3 (the picture shown at 3 x), SCALED_SECONDS
#   timgm  again at 1 x with the TimGM6mb soundfont, SCALED_SECONDS
#
# usage: bench/live.sh BUILD_DIR OUT_DIR [SECONDS [FRESH_SECONDS [SCALED_SECONDS]]]
# writes OUT_DIR/RUN/probe.log (the probe's events) and OUT_DIR/RUN/samples.txt
# (/proc samples of the game's threads and of the X server) for each run.
# Every process started here is ended by its process id.
set -euo pipefail
build=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
seconds=${3:-60}
fresh_seconds=${4:-10}
scaled_seconds=${5:-20}
repo=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")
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

# A free display number, told by Xvfb itself; large enough for the 3x window.
Xvfb -displayfd 3 -screen 0 2400x1800x24 -nolisten tcp -noreset 3>"$work/display" \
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

hold() {  # key seconds
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}

run() {  # name seconds gdk_scale [soundfont]
    local dir="$out/$1" font="${4:-}"
    mkdir -p "$dir"
    [ -f "$font" ] || font=""
    # No sound card here: SDL's silent driver, which still mixes every sound.
    (cd "$work" && if [ -n "$font" ]; then export SDL_SOUNDFONTS="$font"; fi &&
        SDL_AUDIODRIVER=dummy GDK_SCALE="$3" TORVALUNE_PROBE_LOG="$dir/probe.log" \
        exec "$build/bench/torvalune-launch" --sample "$dir/samples.txt" --also "$xvfb" \
        "$build/bench/torvalune-probe") >"$dir/game-output.txt" 2>&1 &
    game=$!
    xdotool search --sync --onlyvisible --pid "$game" --name '^torvalune$' >/dev/null
    sleep 1.5            # the title takes Enter only after 50 ticks
    hold Up 4            # round select: a busier round than the first
    hold Return 0.2
    local end=$((SECONDS + $2 + 3))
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
    kill "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
    game=
}

run fresh "$fresh_seconds" 1
run warm "$seconds" 1 /usr/share/sounds/sf2/FluidR3_GM.sf2
run 3x "$scaled_seconds" 3
run timgm "$scaled_seconds" 1 /usr/share/sounds/sf2/TimGM6mb.sf2

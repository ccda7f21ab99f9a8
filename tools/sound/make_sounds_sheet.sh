#!/bin/sh
# Draws docs/sounds.png: a spectrogram of each of the 16 sounds, labelled
# with its slot and event, so a reviewer can see what each one is. The tunes
# are rendered with FluidSynth at the game's level first.
#   tools/sound/make_sounds_sheet.sh [DATA_DIR [OUT_PNG]]
# Needs sox, imagemagick and fluidsynth (scripts/packages-test.txt).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$root/data}
out=${2:-$root/docs/sounds.png}
font=${SDL_SOUNDFONTS:-/usr/share/sounds/sf2/TimGM6mb.sf2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

effect() {  # slot file event
  sox "$data/$2" -n spectrogram -x 300 -y 129 -z 90 -t "$1  $2  $3" -c "" -o "$work/e$1.png"
}
effect 01 mecha09_r.wav "shot launched: mechanical zap"
effect 02 puu78.wav "shield raised: soft rising toot"
effect 03 power22.wav "block released: whoosh"
effect 04 puu58.wav "ring meets player: dull toot"
effect 05 voice030.wav "enemy destroyed: squealing burst"
effect 06 noise15.wav "player dies: noise crash"
effect 07 open13.wav "block vanishes: bright chime"
effect 08 voice005.wav "enemy rises: moan"
effect 10 puu25.wav "refill starts: short blip"
effect 11 puu03.wav "never played: soft pop"
effect 13 push01.wav "pick-up: wooden tock"
effect 14 pi24.wav "capsule pops: high beep"
effect 15 chari08.wav "star or moon: coin sparkle"
effect 16 cursor08.wav "heart or clock: rising fanfare"

tune() {  # slot file seconds event
  fluidsynth -ni -q -g 0.2 -r 44100 -F "$work/t$1.wav" "$font" "$data/$2" >/dev/null 2>&1
  sox "$work/t$1.wav" -n remix - trim 0 "$3" spectrogram -x 1330 -y 161 -z 80 \
    -t "$1  $2  $4" -c "rendered with FluidSynth" -o "$work/t$1.png"
}
tune 09 torvalune.mid 62 "main tune, loops (32 bars at 128 bpm)"
tune 12 gameover.mid 7 "game-over cadence, once"

montage "$work"/e*.png -tile 4x -geometry +4+4 -background black "$work/effects.png"
convert "$work/effects.png" "$work/t09.png" "$work/t12.png" -background black -gravity center \
  -append +repage -colors 256 "png8:$out"
echo "wrote $out"

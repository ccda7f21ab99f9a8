#!/usr/bin/env python3
"""Renders one MIDI tune for the page with FluidSynth, as the desktop plays it.

Writes, beside each other:
  STEM.ogg        once through, its last notes ringing out
  STEM-loop.json  the length of one pass as loop points: a looping tune is
                  made in the page from STEM.ogg, its first pass as it is and
                  then a second one with the first's ringing laid over its
                  start, the loop running over the second pass, as the
                  desktop's looping player sounds from its second time round
                  on. One pass is fetched, not two.

usage: render_tune.py --fluidsynth PATH --sox PATH --soundfont SF2 --gain G
                      MIDI OUT_STEM
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import wave

RATE = 44100
# Vorbis quality: about 80 kbit/s, which keeps the page's first load small.
QUALITY = "1"


def render(args, midi_files, out):
    # The desktop's synth settings: its rate and gain, and no reset of the
    # synth between passes, which would cut the notes ringing over.
    cmd = [args.fluidsynth, "-n", "-i", "-q", "-r", str(RATE), "-g", args.gain,
           "-o", "player.reset-synth=0", "-F", out, "-T", "wav", args.soundfont] + midi_files
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    with wave.open(out) as w:
        return w.getnframes()


def encode(args, wav, ogg):
    subprocess.run([args.sox, wav, "-C", QUALITY, ogg], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fluidsynth", required=True)
    parser.add_argument("--sox", required=True)
    parser.add_argument("--soundfont", required=True)
    parser.add_argument("--gain", required=True)
    parser.add_argument("midi")
    parser.add_argument("out_stem")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        once = os.path.join(tmp, "once.wav")
        twice = os.path.join(tmp, "twice.wav")
        once_frames = render(args, [args.midi], once)
        twice_frames = render(args, [args.midi, args.midi], twice)
        # Both end with the same ringing-out, so their difference is one pass.
        period = twice_frames - once_frames
        if period <= 0 or period > once_frames:
            sys.exit(f"render_tune.py: {args.midi}: no whole pass found "
                     f"({once_frames} and {twice_frames} frames)")
        encode(args, once, args.out_stem + ".ogg")
    with open(args.out_stem + "-loop.json", "w", encoding="utf-8") as f:
        json.dump({"loopStart": period / RATE, "loopEnd": 2 * period / RATE}, f)
        f.write("\n")


if __name__ == "__main__":
    main()

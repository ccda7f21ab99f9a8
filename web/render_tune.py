#!/usr/bin/env python3
"""Renders one MIDI tune for the page with FluidSynth, as the desktop plays it.

Writes, beside each other:
  STEM.ogg        once through, its last notes ringing out (a tune that ends)
  STEM-loop.ogg   twice through, with STEM-loop.json holding the loop points:
                  the loop runs over the second pass, which begins with the
                  first pass's notes still ringing, as the desktop's looping
                  player sounds from its second time round on.

usage: render_tune.py --fluidsynth PATH --sox PATH --soundfont SF2 --gain G
                      MIDI OUT_STEM
"""

import argparse
import array
import json
import os
import subprocess
import sys
import tempfile
import wave

RATE = 44100
FADE = 2048  # frames, about 46 ms


def render(args, midi_files, out):
    # The desktop's synth settings: its rate and gain, and no reset of the
    # synth between passes, which would cut the notes ringing over.
    cmd = [args.fluidsynth, "-n", "-i", "-q", "-r", str(RATE), "-g", args.gain,
           "-o", "player.reset-synth=0", "-F", out, "-T", "wav", args.soundfont] + midi_files
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    with wave.open(out) as w:
        return w.getnframes()


def seam(wav, out, period, fade):
    """Keeps [0, 2 * period) and eases its last `fade` frames into those
    before the loop start, so that the jump from the loop's end back to its
    start does not click: the synth's chorus and reverb run on and are never
    twice the same to the sample, though the notes are."""
    with wave.open(wav) as w:
        params = w.getparams()
        samples = array.array("h", w.readframes(2 * period))
    if sys.byteorder != "little":
        samples.byteswap()
    ch = params.nchannels
    end, start = 2 * period * ch, period * ch
    for i in range(fade * ch):
        t = (i // ch + 1) / (fade + 1)
        k = end - fade * ch + i
        samples[k] = round((1 - t) * samples[k] + t * samples[start - fade * ch + i])
    if sys.byteorder != "little":
        samples.byteswap()
    with wave.open(out, "wb") as w:
        w.setparams(params)
        w.writeframes(samples.tobytes())


def encode(args, wav, ogg, frames=None):
    cmd = [args.sox, wav, "-C", "3", ogg]
    if frames is not None:
        cmd += ["trim", "0", f"{frames}s"]
    subprocess.run(cmd, check=True)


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
        looped = os.path.join(tmp, "looped.wav")
        seam(twice, looped, period, FADE)
        encode(args, looped, args.out_stem + "-loop.ogg")
    with open(args.out_stem + "-loop.json", "w", encoding="utf-8") as f:
        json.dump({"loopStart": period / RATE, "loopEnd": 2 * period / RATE}, f)
        f.write("\n")


if __name__ == "__main__":
    main()

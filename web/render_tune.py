#!/usr/bin/env python3
"""Renders one MIDI tune for the page with FluidSynth, as the desktop plays it.

Writes, beside each other:
  STEM.ogg        once through, its last notes ringing out
  STEM-loop.json  (not for a tune that plays --once)
                  the length of one pass as loop points: a looping tune is
                  made in the page from STEM.ogg, its first pass as it is and
                  then a second one with the first's ringing laid over its
                  start, the loop running over the second pass, as the
                  desktop's looping player sounds from its second time round
                  on. One pass is fetched, not two.

It is rendered at the synth gain G, measured as ITU-R BS.1770 measures
loudness, and rendered again at the gain that sets it to LUFS, as the
desktop sets its tunes whatever the soundfont; the silence after its last
notes have rung out is cut.

usage: render_tune.py --fluidsynth PATH --sox PATH --soundfont SF2 --gain G
                      --loudness LUFS [--once] MIDI OUT_STEM
"""

import argparse
import array
import json
import math
import os
import subprocess
import sys
import tempfile
import wave

RATE = 44100
# Vorbis quality: about 80 kbit/s, which keeps the page's first load small.
QUALITY = "1"
# Below hearing, after the tune's last notes.
SILENCE = "-90d"
# How far a tune is raised or lowered at most, as the desktop does.
MAX_BOOST, MAX_CUT = 4.0, 0.125


def render(args, midi_files, out):
    # The desktop's synth settings: its rate and gain, and no reset of the
    # synth between passes, which would cut the notes ringing over.
    cmd = [args.fluidsynth, "-n", "-i", "-q", "-r", str(RATE), "-g", args.gain,
           "-o", "player.reset-synth=0", "-F", out, "-T", "wav", args.soundfont] + midi_files
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    with wave.open(out) as w:
        return w.getnframes()


def encode(args, wav, ogg):
    # The end is cut where the ringing has died away below hearing.
    subprocess.run([args.sox, wav, "-C", QUALITY, ogg, "reverse", "silence", "1", "0.01",
                    SILENCE, "reverse"], check=True)


def biquad(b0, b1, b2, a1, a2, x):
    y = array.array("d", bytes(8 * len(x)))
    z1 = z2 = 0.0
    for i, v in enumerate(x):
        out = b0 * v + z1
        z1 = b1 * v - a1 * out + z2
        z2 = b2 * v - a2 * out
        y[i] = out
    return y


def loudness(wav):
    """Integrated loudness in LUFS (ITU-R BS.1770: K-weighted, 400 ms blocks
    overlapping by 300 ms, gated at -70 LUFS and 10 LU under the mean), as
    desktop/tunes/loudness.cpp measures it."""
    with wave.open(wav) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        samples = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        samples.byteswap()
    k = math.tan(math.pi * 1681.974450955533 / rate)
    vh = 10 ** (3.999843853973347 / 20)
    vb = vh ** 0.4996667741545416
    q = 0.7071752369554196
    a0 = 1 + k / q + k * k
    shelf = ((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    k = math.tan(math.pi * 38.13547087602444 / rate)
    q = 0.5003270373238773
    a0 = 1 + k / q + k * k
    high_pass = (1.0, -2.0, 1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    block = rate // 10
    blocks = [0.0] * (len(samples) // channels // block)
    for c in range(channels):
        x = array.array("d", (v / 32768 for v in samples[c::channels]))
        y = biquad(*high_pass, biquad(*shelf, x))
        for b in range(len(blocks)):
            blocks[b] += sum(v * v for v in y[b * block:(b + 1) * block]) / block

    def lufs(mean_square):
        return -0.691 + 10 * math.log10(mean_square) if mean_square > 0 else -120.0

    def gated(gate):
        kept = [sum(blocks[b:b + 4]) / 4 for b in range(len(blocks) - 3)]
        kept = [m for m in kept if lufs(m) > gate]
        return sum(kept) / len(kept) if kept else 0.0

    mean = gated(-70.0)
    return lufs(gated(lufs(mean) - 10.0)) if mean > 0 else -120.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fluidsynth", required=True)
    parser.add_argument("--sox", required=True)
    parser.add_argument("--soundfont", required=True)
    parser.add_argument("--gain", required=True)
    parser.add_argument("--loudness", required=True, type=float)
    parser.add_argument("--once", action="store_true",
                        help="a tune that plays once: no loop points")
    parser.add_argument("midi")
    parser.add_argument("out_stem")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        once = os.path.join(tmp, "once.wav")
        render(args, [args.midi], once)
        measured = loudness(once)
        if measured > -70.0:
            factor = min(max(10 ** ((args.loudness - measured) / 20), MAX_CUT), MAX_BOOST)
            args.gain = repr(float(args.gain) * factor)
        once_frames = render(args, [args.midi], once)
        encode(args, once, args.out_stem + ".ogg")
        if args.once:
            return
        twice = os.path.join(tmp, "twice.wav")
        twice_frames = render(args, [args.midi, args.midi], twice)
        # Both end with the same ringing-out, so their difference is one pass.
        period = twice_frames - once_frames
        if period <= 0 or period > once_frames:
            sys.exit(f"render_tune.py: {args.midi}: no whole pass found "
                     f"({once_frames} and {twice_frames} frames)")
    with open(args.out_stem + "-loop.json", "w", encoding="utf-8") as f:
        json.dump({"loopStart": period / RATE, "loopEnd": 2 * period / RATE}, f)
        f.write("\n")


if __name__ == "__main__":
    main()

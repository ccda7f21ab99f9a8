#!/usr/bin/env python3
"""The desktop program as a player runs it on Wayland, measured as
bench/live.sh measures it under Xvfb: a headless sway (software rendering,
one 2400 x 1800 output at REFRESH Hz), the measuring build
(torvalune-probe) started by torvalune-launch, which samples the game's
threads and sway's; the round select held up, a game played with the arrows
and the shields, closed with Esc. Two runs on the same compositor, and one
on an output of scale 2:
  wl-1x     the window at 1 x, SECONDS of play
  wl-3x     the window at 3 x (--scale 3), SCALED_SECONDS
  wl-hidpi  the window at 1 x on the scale-2 output (2 x in device pixels),
            SCALED_SECONDS

usage: bench/live_wayland.py BUILD_DIR OUT_DIR [SECONDS [SCALED_SECONDS [REFRESH]]]
writes OUT_DIR/RUN/probe.log and OUT_DIR/RUN/samples.txt for each run.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from wayland_session import Stage, Sway, stop_process, user_dir  # noqa: E402


def play(keys, seconds):
    def hold(key, s):
        keys.hold(key, s)
    time.sleep(1.5)  # the title takes Enter only after 50 ticks
    hold("Up", 4)    # round select: a busier round than the first
    hold("Return", 0.2)
    end = time.monotonic() + seconds + 3
    while time.monotonic() < end:
        hold("Right", 0.6)
        hold("space", 0.3)
        hold("Left", 0.5)
        hold("Up", 0.4)
        keys.send("down 45")
        hold("Down", 0.4)
        keys.send("up 45")
        hold("c", 0.5)
        hold("Left", 0.6)
        hold("Down", 0.3)
        hold("Right", 0.5)
        hold("Return", 0.1)  # leaves a game-over screen, if it came to that
    keys.key("Escape")


def run(sway, launch, probe, data, out, name, seconds, args):
    work = user_dir("torvalune-live-wl-")
    os.symlink(data, os.path.join(work, "data"))
    env = dict(sway.env, SDL_AUDIODRIVER="dummy", XDG_CONFIG_HOME=work,
               TORVALUNE_PROBE_LOG=os.path.join(work, "probe.log"))
    with open(os.path.join(work, "game-output.txt"), "w") as log:
        game = sway.popen([launch, "--sample", os.path.join(work, "samples.txt"),
                           "--also", str(sway.proc.pid), probe, *args],
                          cwd=work, env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            sway.window(game.pid, "torvalune")
            play(sway.keyboard, seconds)
            game.wait(timeout=10)
        finally:
            stop_process(game)
    dest = os.path.join(out, name)
    os.makedirs(dest, exist_ok=True)
    for f in ("probe.log", "samples.txt", "game-output.txt"):
        shutil.copyfile(os.path.join(work, f), os.path.join(dest, f))
    shutil.rmtree(work, True)


def main():
    build, out = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    seconds = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    scaled = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    refresh = int(sys.argv[5]) if len(sys.argv) > 5 else 60
    repo = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    stage = Stage()
    try:
        probe = stage.add(os.path.join(build, "bench", "torvalune-probe"), "bin/torvalune-probe")
        locale = os.path.join(build, "desktop", "locale")
        if os.path.isdir(locale):
            stage.add(locale, "bin/locale")
        launch = stage.add(os.path.join(build, "bench", "torvalune-launch"), "bin/torvalune-launch")
        data = stage.add(os.path.join(repo, "data"), "data")
        keys = stage.add(os.path.join(build, "tests", "torvalune-wayland-keys"))
        for scale, runs in ((1, [("wl-1x", seconds, []), ("wl-3x", scaled, ["--scale", "3"])]),
                            (2, [("wl-hidpi", scaled, [])])):
            with Sway(2400, 1800, scale=scale, refresh=refresh, keys=keys) as sway:
                for name, run_seconds, args in runs:
                    run(sway, launch, probe, data, out, name, run_seconds, args)
    finally:
        stage.close()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The desktop program end to end, in a real window.

Each test starts its own Xvfb (free display number through -displayfd) and
openbox, runs the game in a fresh working directory, drives it with xdotool,
looks at screenshots and reads the game's state with gdb. Every process it
starts it ends by its process id.

usage: desktop_e2e.py --game PATH --nosheet PATH --replay PATH --data DIR
                      --sheet FILE [unittest arguments]
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wayland_session import stop_process, wait_for  # noqa: E402,F401  (shared helpers)

ARGS = None
SCREEN_W, SCREEN_H = 1280, 1024
ABOUT_CAPTION = "ﾊﾞｰｼﾞｮﾝ情報"
CONTROLS_CAPTION = "操作方法"
# The game's original texts come with a Japanese locale, or LANGUAGE=ja
# anywhere; every other locale shows English.
JAPANESE = {"LANGUAGE": "ja"}
ENGLISH = {"LANG": "C", "LANGUAGE": "", "LC_ALL": ""}
SCENE_TITLE, SCENE_PLAY = 1, 2


def dismiss_boxes(display, game, first_wait=8.0, next_wait=3.0):
    """Closes every "Error" box the game shows, one after the other; their number."""
    boxes = 0
    wait = first_wait
    while True:
        try:
            box = wait_for(lambda: display.windows("^Error$", game.proc.pid), wait,
                           what="a message box")[0]
        except AssertionError:
            return boxes
        boxes += 1
        wait = next_wait

        def dismissed():
            # Until the box has the focus, Return goes elsewhere.
            display.run("xdotool", "windowactivate", "--sync", str(box), check=False)
            display.key("Return")
            time.sleep(0.2)
            return box not in display.windows("^Error$", game.proc.pid)
        wait_for(dismissed, what="the box to close")


class Display:
    """Xvfb with openbox on a free display."""

    def __init__(self, width=SCREEN_W, height=SCREEN_H):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                  check=False),
                 what="openbox")

    def close(self):
        stop_process(self.wm)
        stop_process(self.xvfb)

    def run(self, *cmd, check=True, timeout=30):
        done = subprocess.run(cmd, env=self.env, capture_output=True, text=True,
                              timeout=timeout)
        if check and done.returncode != 0:
            raise AssertionError(f"{' '.join(cmd)} failed: {done.stderr.strip()}")
        return done.stdout

    def key(self, *keys):
        self.run("xdotool", "key", *keys)

    def hold(self, key, seconds=0.2):
        # Longer than a tick: a press and release inside one pass is never seen.
        self.run("xdotool", "keydown", key)
        time.sleep(seconds)
        self.run("xdotool", "keyup", key)

    def press(self, key):
        self.run("xdotool", "keydown", key)

    def release(self, key):
        self.run("xdotool", "keyup", key)

    def pointer(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y))

    def windows(self, name, pid=None):
        cmd = ["xdotool", "search", "--onlyvisible"]
        if pid is not None:
            cmd += ["--all", "--pid", str(pid)]
        cmd += ["--name", name]
        return [int(w) for w in self.run(*cmd, check=False).split()]

    def menu_open(self, pid):
        """Whether one of the program's drop-down menus is on the screen."""
        return any("_NET_WM_WINDOW_TYPE_POPUP_MENU" in
                   self.run("xprop", "-id", w, "_NET_WM_WINDOW_TYPE", check=False)
                   for w in self.run("xdotool", "search", "--onlyvisible", "--all", "--pid",
                                     str(pid), "--name", "", check=False).split())

    def open_menu(self, key, pid):
        """A menu's mnemonic, then the wait for its drop-down: an item's key
        sent before the menu has the keyboard is lost to it."""
        self.key(key)
        wait_for(lambda: self.menu_open(pid), what=f"the menu of {key}")

    def choose(self, key, item, pid):
        self.open_menu(key, pid)
        self.key(item)

    def geometry(self, window):
        info = self.run("xwininfo", "-id", str(window))
        get = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return (get("Absolute upper-left X"), get("Absolute upper-left Y"),
                get("Width"), get("Height"))

    def screenshot(self, path, window="root"):
        self.run("import", "-window", str(window), path)
        return path

    def cursor_visible(self):
        """Whether the pointer's current cursor has any opaque pixel."""
        class Image(ctypes.Structure):
            _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                        ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                        ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                        ("serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                        ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]
        xlib = ctypes.CDLL("libX11.so.6")
        xfixes = ctypes.CDLL("libXfixes.so.3")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xlib.XFree.argtypes = [ctypes.c_void_p]
        xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(Image)
        xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        dpy = xlib.XOpenDisplay(self.name.encode())
        try:
            image = xfixes.XFixesGetCursorImage(dpy)
            if not image:
                raise AssertionError("no cursor image")
            c = image.contents
            visible = any(c.pixels[i] & 0xFF000000 for i in range(c.width * c.height))
            xlib.XFree(image)
            return visible
        finally:
            xlib.XCloseDisplay(dpy)


def image_difference(a, b):
    """Number of differing pixels (ImageMagick's absolute error)."""
    done = subprocess.run(["compare", "-metric", "AE", a, b, "null:"],
                          capture_output=True, text=True)
    try:
        return float(done.stderr.split()[0])
    except (IndexError, ValueError):
        raise AssertionError(f"compare {a} {b}: {done.stderr.strip()}")


def image_mean(path, crop=None):
    cmd = ["convert", path]
    if crop:
        cmd += ["-crop", crop, "+repage"]
    cmd += ["-format", "%[fx:mean]", "info:"]
    return float(subprocess.run(cmd, capture_output=True, text=True, check=True).stdout)


def crop(path, geometry, out, sample=None):
    cmd = ["convert", path, "-crop", geometry, "+repage"]
    if sample:
        cmd += ["-sample", sample]
    subprocess.run(cmd + [out], check=True)
    return out


class Game:
    """The desktop program in a working directory of its own, in Japanese
    unless the environment given says otherwise."""

    def __init__(self, display, workdir, program=None, env=None, args=(), config=None):
        self.display = display
        self.logpath = os.path.join(workdir, "game.log")
        self.log = open(self.logpath, "w")
        # No sound card on CI machines: SDL's silent audio driver. The
        # settings of a test's own, never the user's.
        full_env = dict(display.env, SDL_AUDIODRIVER="dummy", **JAPANESE,
                        XDG_CONFIG_HOME=config or os.path.join(workdir, "config"))
        full_env.update(env or {})
        # A display may run its clients its own way (as another user).
        spawn = getattr(display, "popen", subprocess.Popen)
        self.proc = spawn([program or ARGS.game, *args], cwd=workdir, env=full_env,
                          stdout=self.log, stderr=subprocess.PIPE)
        self.errors = []  # stderr's lines so far
        # Read as it comes, so that a full pipe never blocks the game.
        self.reader = threading.Thread(target=self._read_errors, daemon=True)
        self.reader.start()

    def _read_errors(self):
        for line in self.proc.stderr:
            self.errors.append(line.decode("utf-8", "replace").rstrip("\n"))

    def error_lines(self):
        """stderr's lines once the program has ended."""
        self.reader.join(timeout=10)
        return list(self.errors)

    def stop(self):
        stop_process(self.proc)
        if getattr(self, "reader", None):
            self.reader.join(timeout=10)
            if not self.reader.is_alive():
                self.proc.stderr.close()
        self.log.close()

    def window(self, timeout=15):
        found = wait_for(lambda: self.display.windows("^torvalune$", self.proc.pid),
                         timeout, what="the game's window")
        return found[0]

    def read(self, *expressions):
        """Integer values of C++ expressions in the running game."""
        # The program's own symbols are enough, and much quicker to load.
        cmd = ["gdb", "-nx", "-batch", "-iex", "set auto-solib-add off", "-p", str(self.proc.pid)]
        for e in expressions:
            cmd += ["-ex", f"print (long long)({e})"]
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=60).stdout
        values = [int(v) for v in re.findall(r"^\$\d+ = (-?\d+)", out, re.M)]
        if len(values) != len(expressions):
            raise AssertionError(f"gdb could not read {expressions}: {out[-500:]}")
        return values if len(values) > 1 else values[0]

    def string(self, expression):
        """The C string a C++ expression gives in the running game. The
        expression may call the program's functions: they run where the
        frame loop sleeps, never inside whatever the main thread was doing
        when gdb stopped it (a malloc or an Xlib call would deadlock)."""
        cmd = ["gdb", "-nx", "-batch", "-iex", "set auto-solib-add off", "-p", str(self.proc.pid),
               "-ex", "set charset UTF-8", "-ex", "set print elements 0",
               "-ex", "break SleepMs", "-ex", "continue", "-ex", "delete",
               "-ex", f"print (const char*)({expression})"]
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=60).stdout
        found = re.search(r'^\$\d+ = (?:\(.*\) )?0x[0-9a-f]+ "(.*)"$', out, re.M)
        if not found:
            raise AssertionError(f"gdb could not read {expression}: {out[-500:]}")
        return found.group(1).replace("\\n", "\n").replace('\\"', '"')

    def ticks(self):
        scene, frames = self.read("g_scene.scene", "g_scene.frameCount")
        return scene, frames

    def ticking(self, seconds=0.6):
        """Whether game ticks run (the scene's frame counter moves)."""
        before = self.ticks()
        time.sleep(seconds)
        after = self.ticks()
        return after != before

    def exit_code(self, timeout=10):
        return self.proc.wait(timeout=timeout)

    def output(self):
        """stderr so far, where the program logs."""
        return "\n".join(self.errors)

    def logged(self, pattern, timeout=10.0):
        """The first match of pattern in the game's output, once it appears."""
        return wait_for(lambda: re.search(pattern, self.output()), timeout, step=0.5,
                        what=f"the game to log {pattern!r}")


class DesktopTest(unittest.TestCase):
    SCREEN = (SCREEN_W, SCREEN_H)

    def setUp(self):
        self.display = Display(*self.SCREEN)
        self.addCleanup(self.display.close)
        self.workdir = tempfile.mkdtemp(prefix="torvalune-e2e-")
        self.addCleanup(shutil.rmtree, self.workdir, True)
        self.game = None

    def start(self, with_data=True, program=None, sheet_file=False, env=None, args=(),
              config=None, prepare=None):
        workdir = tempfile.mkdtemp(dir=self.workdir)
        if with_data:
            os.symlink(os.path.abspath(ARGS.data), os.path.join(workdir, "data"))
        if sheet_file:
            shutil.copy(ARGS.sheet, os.path.join(workdir, "GAMEBMP"))
        if prepare:
            prepare(workdir)
        # Each game has settings of its own unless the test shares them.
        game = Game(self.display, workdir, program, env, args, config)
        game.workdir = workdir
        self.addCleanup(game.stop)
        return game

    def start_to_title(self, **start):
        game = self.start(**start)
        window = game.window()
        wait_for(lambda: (lambda scene, frames: scene == SCENE_TITLE and frames > 60)(
            *game.ticks()), what="the title's first ticks")
        return game, window

    def calm(self, game):
        """No enemy rises and none is left, nor any shot: the player cannot
        be stunned or die while a test reads what the keys did."""
        game.read("g_game.enemyCap = 0",
                  *[f"g_enemies[{i}].species = 0" for i in range(1, 40)],
                  *[f"g_shots[{i}].kind = 0" for i in range(1, 30)])

    def start_to_play(self, **start):
        game, window = self.start_to_title(**start)
        self.display.hold("Return", 0.2)
        wait_for(lambda: game.ticks()[0] == SCENE_PLAY, what="the play scene")
        # Past the round banner.
        wait_for(lambda: game.ticks()[1] > 110, what="the banner's end")
        return game, window

    def title_frames(self):
        """The replay tool's pictures of the title screen, both blink states."""
        out = os.path.join(self.workdir, "replay")
        os.makedirs(out, exist_ok=True)
        subprocess.run([ARGS.replay, "--ticks", "90", "--frames", out, "--frame-at", "2-90",
                        "--workdir", out], check=True, capture_output=True)
        return [os.path.join(out, f) for f in sorted(os.listdir(out)) if f.endswith(".png")]

    def matches_title(self, picture, frames):
        return any(image_difference(picture, f) == 0 for f in frames)

    def windowed_picture(self, window, menu_height, name):
        shot = self.display.screenshot(os.path.join(self.workdir, name + "-window.png"), window)
        return crop(shot, f"640x480+0+{menu_height}", os.path.join(self.workdir, name + ".png"))

    def menu_height(self, window, factor=1):
        _, _, width, height = self.display.geometry(window)
        self.assertEqual(width, 640 * factor)
        menu = height - 480 * factor
        self.assertTrue(15 <= menu <= 60, f"client area {width} x {height}")
        return menu

    def assert_whole_factor(self, window, factor, name):
        """The picture at exactly factor x factor screen pixels per game
        pixel, centred in the picture area, black around it."""
        _, _, width, height = self.display.geometry(window)
        shot = self.display.screenshot(os.path.join(self.workdir, name + ".png"), window)
        menu = self.menu_bar_rows(shot)
        pw, ph = 640 * factor, 480 * factor
        left, top = (width - pw) // 2, menu + (height - menu - ph) // 2
        picture = crop(shot, f"{pw}x{ph}+{left}+{top}", os.path.join(self.workdir, name + "-p.png"))
        small = crop(picture, f"{pw}x{ph}+0+0", os.path.join(self.workdir, name + "-s.png"),
                     sample="640x480")
        self.assertTrue(self.matches_title(small, self.title_frames()), f"{name}: another picture")
        regrown = crop(small, "640x480+0+0", os.path.join(self.workdir, name + "-r.png"),
                       sample=f"{pw}x{ph}")
        self.assertEqual(image_difference(picture, regrown), 0, f"{name}: not {factor} x {factor}")
        if left > 0:
            self.assertEqual(image_mean(shot, f"{left}x{ph}+0+{top}"), 0, f"{name}: left border")
        if top > menu:
            self.assertEqual(image_mean(shot, f"{pw}x{top - menu}+{left}+{menu}"), 0,
                             f"{name}: top border")

    def menu_bar_rows(self, shot):
        """The menu bar's height in a window screenshot: its light rows on top."""
        rows = 0
        while image_mean(shot, f"40x1+0+{rows}") > 0.5:
            rows += 1
        return rows

    def settings_file(self):
        return os.path.join(self.workdir, "config", "torvalune", "settings.ini")

    def start_sharing_settings(self, **start):
        """To the title, with the settings of every game of this test."""
        return self.start_to_title(config=os.path.join(self.workdir, "config"), **start)

    def write_settings(self, text):
        os.makedirs(os.path.dirname(self.settings_file()), exist_ok=True)
        with open(self.settings_file(), "w") as f:
            f.write(text)


class WindowTest(DesktopTest):
    def test_window_title_class_size_icons_and_the_title_screen(self):
        game, window = self.start_to_title()
        d = self.display
        props = d.run("xprop", "-id", str(window), "WM_CLASS", "_NET_WM_NAME", "WM_NORMAL_HINTS",
                      "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ICON")
        self.assertIn('_NET_WM_NAME(UTF8_STRING) = "torvalune"', props)
        self.assertIn('WM_CLASS(STRING) = "torvalune", "torvalune"', props)
        # Resizable down to the picture at 1 x under the menu bar.
        menu = self.menu_height(window)
        sizes = re.findall(r"(minimum|maximum) size: (\d+) by (\d+)", props)
        self.assertEqual(sizes, [("minimum", "640", str(480 + menu))], props)
        self.assertIn("MAXIMIZE", props)
        self.assertIn("MINIMIZE", props)
        self.assertIn("Icon (32 x 32)", props)
        self.assertIn("Icon (16 x 16)", props)

        shot = d.screenshot(os.path.join(self.workdir, "window.png"), window)
        # The menu bar's light background above the picture.
        self.assertGreater(image_mean(shot, f"640x{menu}+0+0"), 0.5)
        picture = self.windowed_picture(window, menu, "title")
        self.assertTrue(self.matches_title(picture, self.title_frames()),
                        "the window's picture is none of the replay tool's title frames")


class PlayTest(DesktopTest):
    def test_enter_starts_a_game_and_the_arrows_move_the_player(self):
        game, _ = self.start_to_play()
        d = self.display
        directions = {"Right": (0, 1), "Left": (0, -1), "Down": (1, 1), "Up": (1, -1)}
        moved = []
        for key, (axis, sign) in directions.items():
            before = game.read("g_player.x", "g_player.y")
            d.hold(key, 0.4)
            after = game.read("g_player.x", "g_player.y")
            delta = (after[axis] - before[axis]) * sign
            self.assertGreaterEqual(delta, 0, f"{key} moved the player backwards")
            if delta > 0:
                moved.append(key)
        self.assertGreaterEqual(len(moved), 2, f"only {moved} moved the player")

    def test_keys_held_when_a_menu_opens_or_focus_goes_do_not_stick(self):
        game, window = self.start_to_play()
        d = self.display

        # Right held, the menu opened over it: the release goes to the menu.
        d.press("Right")
        time.sleep(0.2)
        d.open_menu("alt+f", game.proc.pid)
        d.release("Right")
        self.assertFalse(game.ticking(), "the game ran while its menu was open")
        self.assertEqual(game.read("g_bActive"), 1)
        d.key("Escape")  # closes the menu only
        wait_for(lambda: game.ticking(), what="ticks after the menu closed")
        x = game.read("g_player.x")
        time.sleep(0.4)
        self.assertEqual(game.read("g_player.x"), x, "Right stuck after the menu")
        self.assertIsNone(game.proc.poll())

        # Right held, focus taken by another window, released there.
        d.press("Right")
        time.sleep(0.2)
        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "other window"],
                                 env=d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, other)
        wait_for(lambda: game.read("g_bActive") == 0, what="deactivation")
        d.release("Right")
        d.run("xdotool", "windowactivate", "--sync", str(window))
        wait_for(lambda: game.read("g_bActive") == 1, what="reactivation")
        x = game.read("g_player.x")
        time.sleep(0.4)
        self.assertEqual(game.read("g_player.x"), x, "Right stuck after focus came back")


class KeyboardTest(DesktopTest):
    def test_z_x_c_raise_the_shields_by_their_place_on_any_layout(self):
        game, _ = self.start_to_play()
        self.calm(game)
        d = self.display
        # The keys where Z, X and C lie bear these letters on a Russian board;
        # "ru" has no Latin layout behind it, "ru,us" has one.
        keys = (("Cyrillic_che", 2), ("Cyrillic_es", 3), ("Cyrillic_ya", 1))
        for layout in ("ru", "ru,us", "us"):
            d.run("setxkbmap", "-layout", layout)
            # The window hears of the new keymap through its event queue.
            time.sleep(0.5)
            for key, colour in keys if layout != "us" else (("x", 2), ("c", 3), ("z", 1)):
                d.hold(key, 0.1)
                self.assertEqual(game.read("g_player.shieldColor"), colour,
                                 f"{key} on the {layout} layout")

    def test_a_tap_shorter_than_a_tick_is_seen(self):
        game, _ = self.start_to_play()
        self.calm(game)
        for key, colour in (("x", 2), ("c", 3), ("z", 1)) * 2:
            # Press and release back to back, well inside one 14 ms tick.
            self.display.run("xdotool", "keydown", key, "keyup", key)
            time.sleep(0.1)
            self.assertEqual(game.read("g_player.shieldColor"), colour, f"the tap of {key}")


class PauseTest(DesktopTest):
    def picture_mean(self, window, name):
        shot = self.display.screenshot(os.path.join(self.workdir, name + ".png"), window)
        menu = self.menu_height(window)
        return (image_mean(shot, f"640x480+0+{menu}"),
                image_mean(shot, f"240x60+200+{menu + 210}"))

    def test_p_and_the_pause_key_stop_the_clock_under_an_overlay_and_resume(self):
        game, window = self.start_to_play()
        # No enemy: the clock stands still for a stunned or dying player too.
        self.calm(game)
        d = self.display
        for key in ("p", "Pause"):
            playing, _ = self.picture_mean(window, "playing-" + key)
            d.key(key)
            wait_for(lambda: game.read("g_bActive") == 0, what=f"the pause on {key}")
            time_left = game.read("g_game.timeLeft")
            time.sleep(0.7)
            self.assertEqual(game.read("g_game.timeLeft"), time_left, f"ticks under {key}")
            paused, centre = self.picture_mean(window, "paused-" + key)
            self.assertLess(paused, playing * 0.75, "no dimmed picture while paused")
            self.assertGreater(centre, paused, "no PAUSED text in the middle")
            d.key(key)
            wait_for(lambda: game.read("g_bActive") == 1, what=f"the resume on {key}")
            wait_for(lambda: game.read("g_game.timeLeft") < time_left, what="the clock again")
            again, _ = self.picture_mean(window, "resumed-" + key)
            self.assertGreater(again, playing * 0.75, "the overlay stayed")

    def test_a_pause_keeps_its_dimmed_picture_across_a_screen_mode_switch(self):
        game, window = self.start_to_play()
        d = self.display
        menu = self.menu_height(window)
        playing, _ = self.picture_mean(window, "playing")
        d.key("p")
        wait_for(lambda: game.read("g_bActive") == 0, what="the pause")
        # Paused in the window, then full screen; paused there, then back.
        for full in (True, False):
            d.key("F11")
            if full:
                wait_for(lambda: d.geometry(window) == (0, 0, SCREEN_W, SCREEN_H),
                         what="full screen")
                time.sleep(0.5)
                shot = d.screenshot(os.path.join(self.workdir, "paused-full.png"))
                mean = image_mean(shot, "1280x960+0+32")
                centre = image_mean(shot, "480x120+400+452")
            else:
                wait_for(lambda: d.geometry(window)[2:] == (640, 480 + menu), what="the window")
                time.sleep(0.5)
                mean, centre = self.picture_mean(window, "paused-window")
            self.assertGreater(mean, playing * 0.2, f"black under the overlay (full: {full})")
            self.assertLess(mean, playing * 0.75, f"not dimmed (full: {full})")
            self.assertGreater(centre, mean, f"no PAUSED (full: {full})")
            self.assertEqual(game.read("g_bActive"), 0)

    def test_p_let_go_in_an_open_menu_still_resumes_at_its_next_press(self):
        game, _ = self.start_to_title()
        d = self.display
        d.press("p")
        wait_for(lambda: game.read("g_bActive") == 0, what="the pause")
        d.open_menu("alt+f", game.proc.pid)
        d.release("p")  # into the menu
        d.key("Escape")
        time.sleep(0.3)
        d.key("p")
        wait_for(lambda: game.read("g_bActive") == 1, what="the resume")

    def test_losing_focus_shows_the_same_overlay(self):
        game, window = self.start_to_play()
        d = self.display
        playing, _ = self.picture_mean(window, "focused")
        other = subprocess.Popen(["xmessage", "-geometry", "+0+600", "other window"],
                                 env=d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, other)
        wait_for(lambda: game.read("g_bActive") == 0, what="deactivation")
        time.sleep(0.3)
        paused, centre = self.picture_mean(window, "unfocused")
        self.assertLess(paused, playing * 0.75)
        self.assertGreater(centre, paused)


class AboutBoxTest(DesktopTest):
    def test_about_box_stops_the_game_until_closed_and_esc_closes_only_it(self):
        game, window = self.start_to_title()
        d = self.display
        for close in ("Escape", "Return"):
            d.choose("alt+h", "a", game.proc.pid)
            about = wait_for(lambda: d.windows("^" + ABOUT_CAPTION + "$"), what="the about box")[0]
            props = d.run("xprop", "-id", str(about), "_NET_WM_NAME", "WM_TRANSIENT_FOR",
                          "_NET_WM_STATE")
            # Byte for byte: the half-width katakana of the original.
            self.assertIn(f'_NET_WM_NAME(UTF8_STRING) = "{ABOUT_CAPTION}"', props)
            self.assertIn(hex(window), props)
            self.assertIn("_NET_WM_STATE_MODAL", props)
            _, _, width, height = d.geometry(about)
            # 230 x 38 dialog units: a wide, low box.
            self.assertGreater(width, 4 * height)
            self.assertFalse(game.ticking(), "the game ran under the about box")
            shot = d.screenshot(os.path.join(self.workdir, f"about-{close}.png"), about)
            self.assertGreater(image_mean(shot), 0.3)
            d.key(close)
            wait_for(lambda: not d.windows("^" + ABOUT_CAPTION + "$"), what="the box to close")
            self.assertIsNone(game.proc.poll(), f"{close} in the about box closed the game")
            wait_for(lambda: game.ticking(), what="ticks after the about box")

    def test_the_help_menu_lists_the_controls_in_a_box_that_stops_the_game(self):
        game, window = self.start_to_title()
        d = self.display
        d.choose("alt+h", "c", game.proc.pid)
        box = wait_for(lambda: d.windows("^" + CONTROLS_CAPTION + "$", game.proc.pid), what="the controls")[0]
        self.assertIn(hex(window), d.run("xprop", "-id", str(box), "WM_TRANSIENT_FOR"))
        self.assertFalse(game.ticking(), "the game ran under the controls box")
        d.key("Return")
        wait_for(lambda: not d.windows("^" + CONTROLS_CAPTION + "$", game.proc.pid), what="the box to close")
        wait_for(lambda: game.ticking(), what="ticks after the controls box")


class EnglishTest(DesktopTest):
    def test_outside_japanese_the_menu_keeps_its_mnemonics_and_the_about_box_is_english(self):
        d = self.display
        for env in (ENGLISH, {"LANG": "en_US.UTF-8", "LANGUAGE": "", "LC_ALL": ""}):
            with self.subTest(env["LANG"]):
                game, window = self.start_to_title(env=env)
                d.choose("alt+h", "a", game.proc.pid)
                about = wait_for(lambda: d.windows("^About$", game.proc.pid),
                                 what="the about box, in English")[0]
                self.assertEqual(d.windows("^" + ABOUT_CAPTION + "$"), [])
                d.key("Escape")
                wait_for(lambda: about not in d.windows("^About$"), what="the box to close")
                # Alt+S, F: the screen mode, as in Japanese.
                d.choose("alt+s", "f", game.proc.pid)
                wait_for(lambda: d.geometry(window) == (0, 0, SCREEN_W, SCREEN_H),
                         what="full screen")
                d.choose("alt+f", "x", game.proc.pid)
                self.assertEqual(game.exit_code(), 0)


class FullScreenTest(DesktopTest):
    def test_alt_s_f_switches_to_full_screen_with_its_menu_rules_and_back(self):
        game, window = self.start_to_title()
        d = self.display
        frames = self.title_frames()
        menu = self.menu_height(window)
        self.assertTrue(d.cursor_visible())
        ticks_before = game.ticks()[1]

        d.choose("alt+s", "f", game.proc.pid)
        wait_for(lambda: d.geometry(window) == (0, 0, SCREEN_W, SCREEN_H), what="full screen")
        time.sleep(0.5)
        # 1280 x 1024: factor 2, 32 black rows above and below.
        shot = d.screenshot(os.path.join(self.workdir, "full.png"))
        self.assertEqual(image_mean(shot, f"{SCREEN_W}x32+0+0"), 0)
        self.assertEqual(image_mean(shot, f"{SCREEN_W}x32+0+992"), 0)
        picture = crop(shot, "1280x960+0+32", os.path.join(self.workdir, "full-picture.png"))
        small = crop(picture, "1280x960+0+0", os.path.join(self.workdir, "full-small.png"),
                     sample="640x480")
        self.assertTrue(self.matches_title(small, frames), "full screen shows another picture")
        regrown = crop(small, "640x480+0+0", os.path.join(self.workdir, "full-regrown.png"),
                       sample="1280x960")
        self.assertEqual(image_difference(picture, regrown), 0, "not 2 x 2 blocks: blurred")
        self.assertGreaterEqual(game.ticks()[1], ticks_before, "the game restarted")

        def bar_shown():
            s = d.screenshot(os.path.join(self.workdir, "bar.png"))
            return image_mean(s, f"{SCREEN_W}x{menu}+0+32") > 0.5

        # Picture rows: screen y = 32 + 2 * row.
        d.pointer(640, 32 + 2 * 150)
        time.sleep(0.3)
        self.assertFalse(bar_shown())
        self.assertFalse(d.cursor_visible())
        # Straight onto the covered bar.
        d.pointer(640, 40)
        wait_for(bar_shown, what="the menu bar at the top")
        self.assertTrue(d.cursor_visible())
        d.pointer(640, 32 + 2 * 150)
        time.sleep(0.3)
        self.assertTrue(bar_shown(), "the bar went at row 150")
        d.pointer(640, 32 + 2 * 250)
        wait_for(lambda: not bar_shown(), what="the bar to go at row 250")
        self.assertFalse(d.cursor_visible())
        d.pointer(640, 32 + 2 * 50)
        wait_for(bar_shown, what="the menu bar at row 50")
        self.assertTrue(d.cursor_visible())
        d.choose("alt+s", "f", game.proc.pid)
        wait_for(lambda: d.geometry(window)[2:] == (640, 480 + menu), what="the window again")
        time.sleep(0.5)
        self.assertTrue(d.cursor_visible())
        picture = self.windowed_picture(window, menu, "back")
        self.assertTrue(self.matches_title(picture, frames), "the window shows another picture")


class MenuBarTest(DesktopTest):
    def test_the_full_screen_menu_bar_goes_when_the_pointer_jumps_from_it_to_the_picture(self):
        game, window = self.start_to_title()
        d = self.display
        menu = self.menu_height(window)
        d.key("F11")
        wait_for(lambda: d.geometry(window) == (0, 0, SCREEN_W, SCREEN_H), what="full screen")

        def bar_shown():
            shot = d.screenshot(os.path.join(self.workdir, "bar.png"))
            return image_mean(shot, f"{SCREEN_W}x{menu}+0+32") > 0.5

        # Picture rows: screen y = 32 + 2 * row. Each move is one jump.
        for row in (250, 400, 479):
            d.pointer(640, 40)
            wait_for(bar_shown, what="the menu bar at the top")
            d.pointer(640, 32 + 2 * row)
            wait_for(lambda: not bar_shown(), timeout=3, what=f"the bar to go at row {row}")
            self.assertFalse(d.cursor_visible())


    def test_the_window_keeps_its_menu_bar_after_the_bar_went_in_full_screen(self):
        game, window = self.start_to_title()
        d = self.display
        menu = self.menu_height(window)
        frames = self.title_frames()

        def bar_shown():
            shot = d.screenshot(os.path.join(self.workdir, "bar.png"))
            return image_mean(shot, f"{SCREEN_W}x{menu}+0+32") > 0.5

        for round_ in range(2):
            d.key("F11")
            wait_for(lambda: d.geometry(window) == (0, 0, SCREEN_W, SCREEN_H), what="full screen")
            d.pointer(640, 40)
            wait_for(bar_shown, what="the menu bar at the top")
            d.pointer(640, 32 + 2 * 250)
            wait_for(lambda: not bar_shown(), what="the bar to go")
            d.key("F11")
            wait_for(lambda: d.geometry(window)[2:] == (640, 480 + menu),
                     what=f"the window with its menu bar (round {round_})")
            time.sleep(0.4)
            self.assertTrue(d.cursor_visible())
            shot = d.screenshot(os.path.join(self.workdir, f"back-{round_}.png"), window)
            self.assertGreater(image_mean(shot, f"640x{menu}+0+0"), 0.5, "no menu bar")
            picture = self.windowed_picture(window, menu, f"back-{round_}")
            self.assertTrue(self.matches_title(picture, frames))


class F11Test(DesktopTest):
    def test_f11_switches_to_full_screen_and_back(self):
        game, window = self.start_to_title()
        d = self.display
        menu = self.menu_height(window)
        d.key("F11")
        wait_for(lambda: d.geometry(window) == (0, 0, SCREEN_W, SCREEN_H), what="full screen")
        self.assertFalse(d.cursor_visible())
        d.key("F11")
        wait_for(lambda: d.geometry(window)[2:] == (640, 480 + menu), what="the window again")
        self.assertTrue(d.cursor_visible())
        self.assertTrue(game.ticking())


class ZoomTest(DesktopTest):
    SCREEN = (2048, 1600)

    def resize_picture(self, window, width, height, menu):
        """The window made to hold a picture area of width x height, settled."""
        self.display.run("xdotool", "windowsize", "--sync", str(window), str(width),
                         str(height + menu))
        wait_for(lambda: self.display.geometry(window)[2:] == (width, height + menu),
                 what=f"the window at {width} x {height}")
        time.sleep(0.4)

    def test_a_resized_window_shows_the_picture_at_the_largest_whole_factor(self):
        game, window = self.start_to_title()
        menu = self.menu_height(window)
        for width, height, factor in ((1280, 960, 2), (1920, 1440, 3), (1500, 1100, 2),
                                      (640, 480, 1)):
            self.resize_picture(window, width, height, menu)
            self.assert_whole_factor(window, factor, f"zoom-{width}")

    def test_the_sharp_mode_fills_the_largest_4_3_size_smoothly_from_whole_pixels(self):
        game, window = self.start_to_title(args=["--scale-mode", "sharp"])
        menu = self.menu_height(window)
        frames = self.title_frames()
        # At a whole factor's size it is the whole factor's picture, exactly.
        for width, height, factor in ((640, 480, 1), (1280, 960, 2)):
            self.resize_picture(window, width, height, menu)
            self.assert_whole_factor(window, factor, f"sharp-{width}")
        # Between factors: 1500 x 1100 holds 1464 x 1098 at 4:3, made from the
        # 3 x picture smoothed down; black only around it.
        self.resize_picture(window, 1500, 1100, menu)
        shot = self.display.screenshot(os.path.join(self.workdir, "sharp.png"), window)
        left, top = 18, menu + 1
        self.assertEqual(image_mean(shot, f"{left}x1098+0+{top}"), 0, "left border")
        self.assertEqual(image_mean(shot, f"18x1098+{left + 1464}+{top}"), 0, "right border")
        picture = crop(shot, f"1464x1098+{left}+{top}", os.path.join(self.workdir, "sharp-p.png"))

        def error(frame):
            grown = os.path.join(self.workdir, "sharp-ref.png")
            subprocess.run(["convert", frame, "-sample", "300%", "-filter", "Triangle",
                            "-resize", "1464x1098!", grown], check=True)
            done = subprocess.run(["compare", "-metric", "RMSE", picture, grown, "null:"],
                                  capture_output=True, text=True)
            return float(done.stderr.split("(")[1].rstrip(")"))
        # Against each distinct title frame (the blink): near the 3 x picture
        # smoothed down (0.007 when taken), far from the picture smoothed up
        # or enlarged without the whole-factor step (0.019, 0.016).
        distinct = {}
        for f in frames:
            with open(f, "rb") as data:
                distinct.setdefault(zlib.crc32(data.read()), f)
        best = min(error(f) for f in distinct.values())
        self.assertLess(best, 0.011, "not the 3 x picture smoothed down")

    def test_on_a_hidpi_screen_the_window_counts_in_logical_pixels(self):
        # Two device pixels a logical one: 1 x is 2 x on the screen; 2 x would
        # be 4 x, wider than the screen, so the window is kept to 1 x.
        for args, factor in (([], 2), (["--scale", "2"], 2)):
            game, window = self.start_to_title(env={"GDK_SCALE": "2"}, args=args)
            self.menu_height(window, factor)
            self.assert_whole_factor(window, factor, f"hidpi-{factor}")
            game.stop()


class OptionsTest(DesktopTest):
    SCREEN = (2048, 1600)

    def test_scale_fullscreen_and_window_start_the_program_so(self):
        for args, factor in ((["--scale", "2"], 2), (["--scale", "3"], 3), (["--window"], 1),
                             (["--fullscreen"], None)):
            game, window = self.start_to_title(args=args)
            if factor is None:
                wait_for(lambda: self.display.geometry(window) == (0, 0) + self.SCREEN,
                         what="full screen")
            else:
                self.menu_height(window, factor)
                self.assert_whole_factor(window, factor, "option-" + "".join(args))
            game.stop()

    def test_a_bad_command_line_ends_with_code_2_and_its_reason(self):
        for args, reason in ((["--scale", "0"], "--scale"), (["--scale", "two"], "two"),
                             (["--scale", "-1"], "--scale"),
                             (["--watch", "x.tvr", "--speed", "0"], "--speed"),
                             (["--fullscreen", "--window"], "--window"),
                             (["--nosuchoption"], "nosuchoption"), (["extra"], "extra"),
                             (["--record", "x.tvr", "--no-record"], "--no-record"),
                             (["--watch", "x.tvr", "--record", "y.tvr"], "--watch"),
                             (["--speed", "2"], "--speed"),
                             (["--scale-mode", "blurry"], "--scale-mode"),
                             (["--watch", "x.tvr", "--speed", "9"], "--speed")):
            game = self.start(args=args)
            self.assertEqual(game.exit_code(), 2, args)
            self.assertIn(reason, "\n".join(game.error_lines()), args)

    def test_a_recording_that_cannot_be_watched_ends_with_code_1_and_its_reason(self):
        broken = os.path.join(self.workdir, "broken.tvr")
        with open(broken, "w") as f:
            f.write("# torvalune recording 1\n# seed: 1\n# high-score: 0\n5 Jump\n")
        # A game-start no recorder writes: a few bytes that would take hours.
        far = os.path.join(self.workdir, "far.tvr")
        with open(far, "w") as f:
            f.write("# torvalune recording 1\n# seed: 1\n# high-score: 0\n"
                    "# game-start: 2000000000\n2000000000\n"
                    "# score: 0\n# ticks: 2000000000\n# hash: 00000000\n")
        for path, reason in ((broken, "broken.tvr: line 4: unknown button \"Jump\""),
                             (os.path.join(self.workdir, "missing.tvr"), "missing.tvr: "),
                             (far, "far.tvr: ゲームの始まりが記録の 1 日分以上先です")):
            game = self.start(args=["--watch", path])
            self.assertEqual(game.exit_code(), 1, path)
            self.assertIn(reason, "\n".join(game.error_lines()), path)


class SettingsTest(DesktopTest):
    SCREEN = (2048, 1600)

    def read_settings(self):
        with open(self.settings_file()) as f:
            return f.read()

    def test_the_window_scale_and_mode_are_written_and_read_back(self):
        game, window = self.start_sharing_settings(args=["--scale", "2"])
        self.display.key("Escape")
        self.assertEqual(game.exit_code(), 0)
        text = self.read_settings()
        self.assertIn("Scale=2", text)
        self.assertIn("FullScreen=false", text)
        self.assertIn("A=space;KP_Space;z", text)

        game, window = self.start_sharing_settings()
        self.menu_height(window, 2)
        self.display.key("F11")
        wait_for(lambda: self.display.geometry(window) == (0, 0) + self.SCREEN, what="full screen")
        self.display.key("Escape")
        self.assertEqual(game.exit_code(), 0)
        self.assertIn("FullScreen=true", self.read_settings())
        self.assertIn("Scale=2", self.read_settings())

        game, window = self.start_sharing_settings(args=["--scale-mode", "sharp"])
        wait_for(lambda: self.display.geometry(window) == (0, 0) + self.SCREEN,
                 what="full screen at start")
        self.display.key("F11")
        wait_for(lambda: self.display.geometry(window)[2] == 1280, what="the window at 2 x")
        self.display.key("Escape")
        self.assertEqual(game.exit_code(), 0)
        self.assertIn("ScaleMode=sharp", self.read_settings())
        self.assertIn("FullScreen=false", self.read_settings())

    def test_key_bindings_and_mute_are_read(self):
        self.write_settings("# mine\n[Keys]\nB=q\n[Sound]\nMute=true\n")
        game, _ = self.start_to_play(config=os.path.join(self.workdir, "config"))
        self.calm(game)
        d = self.display
        self.assertEqual(game.read("*(char*)&g_muted"), 1)
        for key, colour in (("q", 2), ("c", 3), ("x", 3), ("z", 1)):
            d.hold(key, 0.1)
            self.assertEqual(game.read("g_player.shieldColor"), colour, f"after {key}")

    def test_a_scale_kept_small_by_the_screen_or_chosen_by_resizing_is_saved_as_chosen(self):
        # 4 x is wider than the screen: shown at 3 x, still chosen at 4 x.
        self.write_settings("[Window]\nScale=4\n")
        game, window = self.start_sharing_settings()
        menu = self.menu_height(window, 3)
        self.display.key("Escape")
        self.assertEqual(game.exit_code(), 0)
        self.assertEqual(self.read_settings(), "[Window]\nScale=4\n")
        # Resized by the player to 2 x: that is the choice now.
        game, window = self.start_sharing_settings()
        self.display.run("xdotool", "windowsize", "--sync", str(window), "1280", str(960 + menu))
        wait_for(lambda: self.display.geometry(window)[2:] == (1280, 960 + menu),
                 what="the window at 2 x")
        time.sleep(0.3)
        self.display.key("Escape")
        self.assertEqual(game.exit_code(), 0)
        self.assertIn("Scale=2\n", self.read_settings())
        game, window = self.start_sharing_settings()
        self.menu_height(window, 2)

    def test_a_broken_file_is_reported_and_left_as_it_is(self):
        for text, reason in (("[Window\nScale=2\n", "settings.ini: line 1: "),
                             ("[Window]\nScale=two\n", "settings.ini: line 2: [Window] Scale=two"),
                             ("[Window]\nScale=0\n", "settings.ini: line 2: [Window] Scale=0"),
                             ("[Keys]\nA=nosuchkey\n", "line 2: no key is called \"nosuchkey\"")):
            self.write_settings(text)
            # A scale that would be remembered, were the file usable.
            game, window = self.start_sharing_settings(args=["--scale", "2"], env=ENGLISH)
            self.display.key("Escape")
            self.assertEqual(game.exit_code(), 0)
            log = "\n".join(game.error_lines())
            self.assertIn(self.settings_file(), log, text)
            self.assertIn(reason, log, text)
            self.assertEqual(self.read_settings(), text, "the broken file was written over")


def pcm_tail(path, seconds):
    """The last seconds of SDL's disk driver output (16-bit stereo, 44.1 kHz)."""
    frames = int(seconds * 44100)
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        size = f.tell() // 4 * 4
        f.seek(max(0, size - frames * 4))
        data = f.read(frames * 4)
    samples = memoryview(data).cast("h")
    return list(samples)


def pcm_frames(path):
    return os.path.getsize(path) // 4


def pcm_span(path, start, seconds):
    """The output's samples from frame start on, once seconds of it are written."""
    frames = int(seconds * 44100)
    wait_for(lambda: pcm_frames(path) >= start + frames, timeout=30, step=0.05,
             what="the sound output")
    with open(path, "rb") as f:
        f.seek(start * 4)
        return list(memoryview(f.read(frames * 4)).cast("h"))


def rms(samples):
    return (sum(v * v for v in samples) / max(1, len(samples))) ** 0.5


class PreferencesTest(DesktopTest):
    def open_preferences(self, game, window):
        d = self.display
        d.key("ctrl+comma")
        box = wait_for(lambda: d.windows("^Preferences$", game.proc.pid), what="Preferences")[0]
        d.run("xdotool", "windowactivate", "--sync", str(box), check=False)
        time.sleep(0.3)
        return box

    def closed(self, game, box):
        wait_for(lambda: box not in self.display.windows("^Preferences$", game.proc.pid),
                 what="Preferences to close")

    def press(self, *keys):
        # A button the mnemonic reaches takes a moment to be clicked.
        for key in keys:
            self.display.key(key)
            time.sleep(0.4)

    def shield_after(self, game, key):
        self.display.hold(key, 0.1)
        return game.read("g_player.shieldColor")

    def test_keys_rebound_by_pressing_swapped_refused_cancelled_and_saved(self):
        config = os.path.join(self.workdir, "config")
        game, window = self.start_to_play(env=ENGLISH, config=config)
        self.calm(game)
        d = self.display
        box = self.open_preferences(game, window)
        props = d.run("xprop", "-id", str(box), "WM_TRANSIENT_FOR", "_NET_WM_STATE")
        self.assertIn(hex(window), props)
        self.assertIn("_NET_WM_STATE_MODAL", props)
        self.assertFalse(game.ticking(), "the game ran under the preferences")
        d.key("ctrl+Page_Down")  # the Keys page
        # B by pressing Q; C refuses Esc (and the window stays open).
        self.press("alt+b", "q", "alt+c", "Escape")
        self.assertEqual(d.windows("^Preferences$", game.proc.pid), [box], "Esc closed it")
        # A takes Q, B's now: swapped on confirmation, B gets A's keys.
        self.press("alt+a", "q")
        swap = wait_for(lambda: d.windows("^Swap the keys\\?$", game.proc.pid),
                        what="the swap question")[0]
        d.run("xdotool", "windowactivate", "--sync", str(swap), check=False)
        d.key("Return")
        wait_for(lambda: not d.windows("^Swap the keys\\?$", game.proc.pid),
                 what="the question to go")
        d.key("alt+o")
        self.closed(game, box)
        wait_for(lambda: game.ticking(), what="ticks after the preferences")
        for key, colour in (("q", 1), ("z", 2), ("c", 3), ("space", 2), ("x", 2)):
            self.assertEqual(self.shield_after(game, key), colour, f"after {key}")

        # Changed, then cancelled: as it was.
        box = self.open_preferences(game, window)
        d.key("ctrl+Page_Down")
        self.press("alt+a", "w", "Escape")
        self.closed(game, box)
        wait_for(lambda: game.ticking(), what="ticks after Cancel")
        self.assertEqual(self.shield_after(game, "c"), 3)
        self.assertEqual(self.shield_after(game, "w"), 3, "a cancelled key plays")
        self.assertEqual(self.shield_after(game, "q"), 1)
        d.key("Escape")
        self.assertEqual(game.exit_code(), 0)
        with open(self.settings_file()) as f:
            text = f.read()
        self.assertIn("\nA=q;\nB=space;KP_Space;z;\nC=c;\n", text)

        # Read back by the next run.
        game, window = self.start_to_play(env=ENGLISH, config=config)
        self.calm(game)
        self.assertEqual(self.shield_after(game, "c"), 3)
        self.assertEqual(self.shield_after(game, "q"), 1)
        self.assertEqual(self.shield_after(game, "z"), 2)

    def test_the_screen_page_scales_the_window_hides_the_pointer_and_cancel_undoes_it(self):
        game, window = self.start_to_title(env=ENGLISH,
                                           config=os.path.join(self.workdir, "config"))
        d = self.display
        menu = self.menu_height(window)
        x, y, _, _ = d.geometry(window)
        box = self.open_preferences(game, window)
        self.press("alt+s", "Up")  # the window's scale, to 2
        wait_for(lambda: d.geometry(window)[2:] == (1280, 960 + menu), what="the window at 2 x")
        self.press("alt+h")  # the pointer hidden over the picture
        x, y, _, _ = d.geometry(window)
        d.pointer(x + 20, y + menu + 20)  # beside the preferences
        wait_for(lambda: not d.cursor_visible(), what="the pointer hidden over the picture")
        d.pointer(x + 20, y + menu // 2)
        wait_for(lambda: d.cursor_visible(), what="the pointer over the menu bar")
        d.key("Escape")
        self.closed(game, box)
        wait_for(lambda: d.geometry(window)[2:] == (640, 480 + menu), what="the window at 1 x")
        x, y, _, _ = d.geometry(window)
        d.pointer(x + 300, y + menu + 200)
        wait_for(lambda: d.cursor_visible(), what="the pointer shown again")
        d.key("Escape")
        self.assertEqual(game.exit_code(), 0)
        self.assertFalse(os.path.exists(self.settings_file()), "Cancel saved")
        # Saved, it hides the pointer from the start.
        self.write_settings("[Window]\nHideCursor=true\n")
        game, window = self.start_to_title(env=ENGLISH,
                                           config=os.path.join(self.workdir, "config"))
        x, y, _, _ = d.geometry(window)
        d.pointer(x + 300, y + menu + 200)
        wait_for(lambda: not d.cursor_visible(), what="the pointer hidden at start")

    def test_help_controls_show_the_keys_as_bound_by_the_layouts_own_names(self):
        self.write_settings("[Keys]\nA=q\nB=z\n[Pad]\nC=y\n")
        game, window = self.start_to_title(env=ENGLISH,
                                           config=os.path.join(self.workdir, "config"))
        d = self.display
        controls = "ControlsTextNow()"
        text = game.string(controls)
        for line in ("Q (pad: A): red shield", "Z (pad: B): blue shield",
                     "C (pad: Y): yellow shield", "Enter, Keypad Enter (pad: A, B, X, Y, Back",
                     "Left arrow, Keypad Left (pad: D-pad left, left stick): walk left"):
            self.assertIn(line, text)
        # A Russian board: the letters its keys bear there.
        d.run("setxkbmap", "-layout", "ru,us")
        time.sleep(0.5)
        text = game.string(controls)
        for line in ("\u0419 (pad: A): red shield", "\u042f (pad: B): blue shield",
                     "\u0421 (pad: Y): yellow shield"):
            self.assertIn(line, text)
        d.choose("alt+h", "c", game.proc.pid)
        box = wait_for(lambda: d.windows("^Controls$", game.proc.pid), what="the controls")[0]
        d.key("Return")
        wait_for(lambda: box not in d.windows("^Controls$", game.proc.pid), what="it to close")

    def test_music_and_effects_volume_change_what_is_heard_at_once(self):
        out = os.path.join(self.workdir, "out.raw")
        env = dict(ENGLISH, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=out,
                   SDL_SOUNDFONTS="/usr/share/sounds/sf2/TimGM6mb.sf2")
        game, window = self.start_to_play(env=env)
        d = self.display
        time.sleep(1.0)  # the tune plays
        box = self.open_preferences(game, window)
        time.sleep(1.0)
        self.assertGreater(rms(pcm_tail(out, 0.8)), 100, "no tune while the preferences are open")
        for _ in range(3):
            d.key("ctrl+Page_Down")  # the Sound page
        d.key("alt+m")
        d.key("Home")  # music at 0 %
        time.sleep(1.0)
        self.assertEqual(max(map(abs, pcm_tail(out, 0.6))), 0, "the tune at 0 %")
        # Each change of the effects' volume plays the shield at it.
        d.key("alt+e")
        peaks = {}
        for key, percent in (("Home", 0), ("Page_Down", 50), ("End", 100)):
            start = pcm_frames(out)
            d.key(key)
            # The sound from the press on, however late the window takes it.
            peaks[percent] = max(map(abs, pcm_span(out, start, 1.5)))
            time.sleep(0.3)
        self.assertEqual(peaks[0], 0)
        self.assertGreater(peaks[100], 1000)
        self.assertAlmostEqual(peaks[50] / peaks[100], 0.5, delta=0.03)
        # Cancel: the tune is back at its level.
        d.key("Escape")
        self.closed(game, box)
        box = self.open_preferences(game, window)
        time.sleep(1.0)
        self.assertGreater(rms(pcm_tail(out, 0.8)), 100, "Cancel left the tune silent")


class ActivationTest(DesktopTest):
    def test_losing_focus_or_minimising_pauses(self):
        game, window = self.start_to_title()
        d = self.display
        self.assertTrue(game.ticking())
        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "other window"],
                                 env=d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, other)
        wait_for(lambda: game.read("g_bActive") == 0, what="deactivation")
        self.assertFalse(game.ticking())
        d.run("xdotool", "windowactivate", "--sync", str(window))
        wait_for(lambda: game.read("g_bActive") == 1, what="reactivation")
        self.assertTrue(game.ticking())

        d.run("xdotool", "windowminimize", "--sync", str(window))
        wait_for(lambda: game.read("g_bActive") == 0, what="pause when minimised")
        self.assertFalse(game.ticking())
        d.run("xdotool", "windowactivate", "--sync", str(window))
        wait_for(lambda: game.read("g_bActive") == 1, what="restore")
        self.assertTrue(game.ticking())


class ExitTest(DesktopTest):
    def test_escape_and_the_exit_command_end_with_code_0(self):
        for how in ("Escape", "File, Exit"):
            game, _ = self.start_to_title()
            if how == "Escape":
                self.display.key("Escape")
            else:
                self.display.choose("alt+f", "x", game.proc.pid)
            self.assertEqual(game.exit_code(), 0, f"after {how}")

    def test_failed_start_ups_end_non_zero_and_say_why_on_stderr(self):
        # No sheet carried and none in the working directory.
        game = self.start(program=ARGS.nosheet, env=ENGLISH)
        self.assertEqual(game.exit_code(), 1)
        self.assertEqual(game.error_lines(), [
            "torvalune: cannot read the sprite sheet: GAMEBMP: No such file or directory"])
        # No display at all, in either language.
        for env, line in ((ENGLISH, "torvalune: cannot open a window: $DISPLAY: no display is set"),
                          (JAPANESE, "torvalune: ウィンドウを開けません: $DISPLAY: "
                                     "ディスプレイが設定されていません")):
            game = self.start(env=dict(env, DISPLAY="", WAYLAND_DISPLAY=""))
            self.assertEqual(game.exit_code(), 1)
            self.assertEqual(game.error_lines(), [line])

    def test_missing_sound_files_show_one_box_their_lines_and_the_game_goes_on(self):
        game = self.start(with_data=False, env=ENGLISH)
        self.assertEqual(dismiss_boxes(self.display, game, 5.0, 5.0), 1)
        wait_for(lambda: game.ticks()[0] == SCENE_TITLE, what="the title, silent")
        data = os.path.join(os.path.realpath(game.workdir), "data")
        lines = wait_for(lambda: (lambda l: len(l) == 16 and l)(
            [l for l in game.errors if "sound file" in l]), what="16 lines on stderr")
        self.assertIn(f"torvalune: cannot load a sound file: {data}/open13.wav: "
                      "No such file or directory", lines)

    def test_no_sound_plays_silently_whatever_the_audio_driver_asked_for(self):
        game = self.start(env={"SDL_AUDIODRIVER": "nosuchdriver"}, args=["--no-sound"])
        game.window()
        self.assertEqual(dismiss_boxes(self.display, game, 3.0), 0)
        wait_for(lambda: game.ticks()[0] == SCENE_TITLE, what="the title")
        self.display.hold("Return", 0.2)
        wait_for(lambda: game.ticks()[0] == SCENE_PLAY, what="the play scene")
        self.assertEqual(game.read("g_deviceUp"), 1)

    def test_the_sheet_file_stands_in_for_the_missing_resource(self):
        game, window = self.start_to_title(program=ARGS.nosheet, sheet_file=True)
        picture = self.windowed_picture(window, self.menu_height(window), "nosheet")
        self.assertTrue(self.matches_title(picture, self.title_frames()))


def picture_hash(png):
    """crc32 of a picture's RGB bytes, row by row, as the game logs them."""
    rgb = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    return "%08x" % zlib.crc32(rgb)


class RecordingTest(DesktopTest):
    RECORDING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "recordings",
                             "second-game.tvr")

    def test_a_game_played_in_the_window_is_kept_and_verifies(self):
        old = [f"game-20000101-0000{i:02}.tvr" for i in range(20)]

        def prepare(workdir):
            # Below any score, so the game sets the high score.
            with open(os.path.join(workdir, "high_score.txt"), "w") as f:
                f.write("-1")
            os.mkdir(os.path.join(workdir, "recordings"))
            os.mkdir(os.path.join(workdir, "chosen"))
            for name in old + ["notes.txt"]:
                with open(os.path.join(workdir, "recordings", name), "w") as f:
                    f.write("an older game\n")

        game = self.start(env={"TORVALUNE_LOG_GAMES": "1"}, prepare=prepare,
                          args=["--record", "chosen/mine.tvr"])
        window = game.window()
        d = self.display
        wait_for(lambda: game.ticks()[0] == SCENE_TITLE and game.ticks()[1] > 60,
                 what="the title")
        d.hold("Return", 0.2)
        wait_for(lambda: game.ticks()[0] == SCENE_PLAY, what="the play scene")
        # Walk, pick up a cell, carry it and let go.
        d.hold("Right", 0.4)
        d.press("space")
        time.sleep(0.3)
        d.hold("Left", 0.3)
        d.release("space")
        # Pause, the menu and another window stop the ticks; none may be
        # recorded.
        d.key("p")
        self.assertFalse(game.ticking())
        d.key("p")
        d.open_menu("alt+f", game.proc.pid)
        self.assertFalse(game.ticking())
        d.key("Escape")
        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "other window"],
                                 env=d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, other)
        wait_for(lambda: game.read("g_bActive") == 0, what="deactivation")
        self.assertFalse(game.ticking())
        stop_process(other)
        d.run("xdotool", "windowactivate", "--sync", str(window))
        # Standing still, the enemies' rings end the game; the game over
        # screen then returns to the title by itself.
        ended = game.logged(r"game ended at tick (\d+): score (-?\d+), hash ([0-9a-f]{8})", 300)
        ticks, score, hash_ = ended.groups()

        kept = os.path.join(game.workdir, "recordings")
        names = set(os.listdir(kept))
        new = [n for n in names if n.startswith("game-") and n not in old]
        self.assertEqual(len(new), 1, names)
        self.assertEqual(names, set(old[1:]) | set(new) | {"notes.txt", "best.tvr"},
                         "the oldest of 21 games goes; nothing else is touched")
        path = os.path.join(kept, new[0])
        with open(path) as f:
            text = f.read()
        with open(os.path.join(kept, "best.tvr")) as f:
            self.assertEqual(f.read(), text, "best.tvr is the game that set the high score")
        with open(os.path.join(game.workdir, "chosen", "mine.tvr")) as f:
            self.assertEqual(f.read(), text, "--record FILE gets the game too")
        self.assertTrue(text.startswith("# torvalune recording 1\n# seed: "), text[:100])
        self.assertIn("\n# high-score: -1\n# game-start: 2\n", text)
        self.assertTrue(text.endswith(f"# score: {score}\n# ticks: {ticks}\n# hash: {hash_}\n"))

        done = subprocess.run([ARGS.replay, "--verify", path], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stdout),
                         (0, f"score {score}, ticks {ticks}, hash {hash_}: verified\n"),
                         done.stderr)
        # Closed at the title: no game under way, nothing more kept.
        d.key("Escape")
        self.assertEqual(game.exit_code(), 0)
        self.assertEqual(set(os.listdir(kept)), names, "no more files, no temporary left")

    def play_then_signal(self, sig, prepare=None):
        """A game started, then ended by sig: the program's exit status."""
        game, _ = self.start_to_title(env=dict(ENGLISH, TORVALUNE_LOG_GAMES="1"), prepare=prepare)
        self.display.hold("Return", 0.2)
        wait_for(lambda: game.ticks()[0] == SCENE_PLAY, what="the play scene")
        game.proc.send_signal(sig)
        return game, game.exit_code()

    def test_a_signal_to_end_closes_the_window_and_keeps_the_game(self):
        # Kept while the clock was ahead, so stamped later than the new game;
        # three of one second, numbered as the program numbers them.
        ahead = [f"game-29990101-0000{i:02}.tvr" for i in range(18)]
        same_second = ["game-20000101-000000.tvr", "game-20000101-000000-2.tvr",
                       "game-20000101-000000-10.tvr"]
        players = ["game-0-keep.tvr", "game-mine.tvr", "notes.txt"]
        stale = "game-20000101-000000.tvr.4242-1a2b-0.tmp"

        def prepare(workdir):
            kept = os.path.join(workdir, "recordings")
            os.mkdir(kept)
            for name in ahead + same_second + players + [stale]:
                with open(os.path.join(kept, name), "w") as f:
                    f.write("an older game\n")
            hour_ago = time.time() - 3600
            os.utime(os.path.join(kept, stale), (hour_ago, hour_ago))

        for sig in (signal.SIGTERM, signal.SIGHUP):
            game, status = self.play_then_signal(sig, prepare)
            self.assertEqual(status, 0, sig)
            game.logged(r"game ended at tick \d+: score", 10)
            names = set(os.listdir(os.path.join(game.workdir, "recordings")))
            new = names - set(ahead + same_second + players)
            self.assertEqual(len(new), 1, names)
            self.assertTrue(re.fullmatch(r"game-\d{8}-\d{6}\.tvr", min(new)), names)
            # 22 of the program's games: the two kept longest ago go; the
            # player's files, the new game and the games stamped ahead stay.
            self.assertEqual(names - new, set(ahead) | {same_second[2]} | set(players), sig)

    def test_a_recordings_link_is_not_followed(self):
        elsewhere = os.path.join(self.workdir, "elsewhere")
        os.mkdir(elsewhere)

        def prepare(workdir):
            os.symlink(elsewhere, os.path.join(workdir, "recordings"))

        game, status = self.play_then_signal(signal.SIGTERM, prepare)
        self.assertEqual(status, 0)
        game.logged(r"cannot write the recording: \./recordings: a symbolic link, not followed")
        self.assertEqual(os.listdir(elsewhere), [])

    def test_a_long_way_to_the_watched_game_shows_its_progress_and_esc_ends_it(self):
        # Hours of the title screen before the game, run unseen.
        path = os.path.join(self.workdir, "long.tvr")
        with open(path, "w") as f:
            f.write("# torvalune recording 1\n# seed: 1\n# high-score: 0\n"
                    "# game-start: 6000000\n5999999\n1 Start\n"
                    "# score: 0\n# ticks: 6000000\n# hash: 00000000\n")
        game = self.start(args=["--watch", path], env=ENGLISH)
        window = game.window()
        notice = "g_skipShown"
        wait_for(lambda: game.read(notice) >= 0, what="the progress shown")
        # The line alone on black: dark on the whole, lighter in the middle.
        menu = self.menu_height(window)

        def means():
            shot = self.display.screenshot(os.path.join(self.workdir, "skipping.png"), window)
            return (image_mean(shot, f"640x480+0+{menu}"),
                    image_mean(shot, f"400x40+120+{menu + 220}"))
        whole, middle = wait_for(lambda: (lambda m: m[1] > m[0] + 0.05 and m)(means()),
                                 what="the progress line on black")
        self.assertLess(whole, 0.05)
        first = game.read(notice)
        wait_for(lambda: game.read(notice) > first, what="the progress to move")
        self.display.key("Escape")
        self.assertEqual(game.exit_code(timeout=5), 0, "Esc ends the program at once")

    def test_watching_shows_the_replay_tools_frames_and_diverging_is_reported(self):
        # Ticks of the second game; the first game of the run goes unseen.
        ticks = [4016, 4070, 4100, 4200, 4500, 5000, 5600, 5958]
        listed = ",".join(map(str, ticks))
        game = self.start(args=["--watch", self.RECORDING, "--speed", "8"],
                          env={"TORVALUNE_LOG_GAMES": "1", "TORVALUNE_LOG_PICTURES": listed})
        window = game.window()
        # The keyboard plays no part.
        self.display.hold("Left", 1.0)
        game.logged(r"the recording ends at tick 5958", 60)
        shown = dict(re.findall(r"tick (\d+): picture ([0-9a-f]{8})", game.output()))

        out = os.path.join(self.workdir, "frames")
        os.makedirs(out)
        subprocess.run([ARGS.replay, "--input", self.RECORDING, "--frames", out,
                        "--frame-at", listed], check=True, capture_output=True)
        expected = {str(t): picture_hash(os.path.join(out, f"frame-{t}.png")) for t in ticks}
        self.assertEqual(shown, expected)
        # It stays on the last frame.
        time.sleep(0.5)
        picture = self.windowed_picture(window, self.menu_height(window), "watched-end")
        self.assertEqual(image_difference(picture, os.path.join(out, "frame-5958.png")), 0)
        self.assertNotIn("diverges", game.output())
        self.assertFalse(os.path.exists(os.path.join(game.workdir, "high_score.txt")),
                         "watching saves no high score")
        self.assertFalse(os.path.exists(os.path.join(game.workdir, "recordings")))
        self.display.key("Escape")
        self.assertEqual(game.exit_code(), 0)

        with open(self.RECORDING) as f:
            text = f.read()
        hash_ = re.search(r"# hash: (\w{8})\n$", text).group(1)
        other = "0badf00e" if hash_ == "0badf00d" else "0badf00d"
        edited = text.replace("# hash: " + hash_, "# hash: " + other)
        path = os.path.join(self.workdir, "edited.tvr")
        with open(path, "w") as f:
            f.write(edited)
        game = self.start(args=["--watch", path, "--speed", "8"])
        game.window()
        game.logged(r"edited\.tvr: the recording diverges at tick 5958: "
                    rf"the hash differs \(recorded {other}\)", 60)
        self.display.key("Escape")
        self.assertEqual(game.exit_code(), 0)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--nosheet", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--sheet", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

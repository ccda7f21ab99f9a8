#!/usr/bin/env python3
"""The desktop program end to end on Wayland: a headless sway per test or
per group (wayland_session.Sway), the game started as a Wayland session
starts it (WAYLAND_DISPLAY, and an X display set beside it that must not be
taken), grim's screenshots against the replay tool's frames, keys and the
pointer from the tests' virtual keyboard (--keys), else wtype; and weston's
headless backend, looked at only.

usage: wayland_e2e.py --game PATH --replay PATH --data DIR --keys PATH
                      --sharp PATH [unittest arguments]
--sharp: torvalune-sharp-reference, the sharp mode's expected picture.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_e2e as e2e  # noqa: E402
from fault.fault_e2e import FaultGame  # noqa: E402
from desktop_e2e import (ABOUT_CAPTION, ENGLISH, SCENE_PLAY, SCENE_TITLE, Game, crop,  # noqa: E402
                         image_difference, image_mean, wait_for)
from wayland_session import Stage, Sway, Weston, stop_process, user_dir  # noqa: E402

ARGS = None
STAGED = {}
RECORDING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "recordings",
                         "second-game.tvr")


class WaylandTest(unittest.TestCase):
    OUTPUT = (1280, 1024)
    SCALE = 1
    SHARED = False  # one session for all the tests of the group
    shared = None

    @classmethod
    def setUpClass(cls):
        if cls.SHARED:
            cls.shared = Sway(*cls.OUTPUT, scale=cls.SCALE, keys=ARGS.keys)

    @classmethod
    def tearDownClass(cls):
        if cls.shared:
            cls.shared.close()

    def setUp(self):
        self.sway = self.shared or Sway(*self.OUTPUT, scale=self.SCALE, keys=ARGS.keys)
        if not self.shared:
            self.addCleanup(self.sway.close)
        self.workdir = user_dir("torvalune-wl-e2e-")
        self.addCleanup(shutil.rmtree, self.workdir, True)
        # As a Wayland session has it: an X display named too.
        self.sway.env["DISPLAY"] = ":97"
        # The compositor draws the cursor into screenshots: out of the way.
        self.sway.pointer(0, 0)

    def start(self, env=None, args=(), config=None):
        """The game in a working directory of its own, with settings of its
        own unless config names a directory games share."""
        workdir = user_dir("game-", self.workdir)
        os.symlink(STAGED["data"], os.path.join(workdir, "data"))
        game = Game(self.sway, workdir, STAGED["game"], env,
                    args, config=config or os.path.join(workdir, "config"))
        game.workdir = workdir
        self.addCleanup(game.stop)
        return game

    def start_to_title(self, **start):
        game = self.start(**start)
        self.sway.window(game.proc.pid, "torvalune")
        wait_for(lambda: (lambda scene, frames: scene == SCENE_TITLE and frames > 60)(
            *game.ticks()), what="the title's first ticks")
        return game

    def start_to_play(self, **start):
        game = self.start_to_title(**start)
        self.sway.hold("Return", 0.2)
        wait_for(lambda: game.ticks()[0] == SCENE_PLAY, what="the play scene")
        wait_for(lambda: game.ticks()[1] > 110, what="the banner's end")
        return game

    def rect(self, game):
        return self.sway.window(game.proc.pid, "torvalune")

    def shot(self, game, name, rect=None):
        return self.sway.screenshot(os.path.join(self.workdir, name + ".png"),
                                    rect or self.rect(game))

    def menu_rows(self, shot):
        return e2e.DesktopTest.menu_bar_rows(self, shot)

    def title_frames(self):
        if not hasattr(self, "_title_frames"):
            self._title_frames = e2e.DesktopTest.title_frames(self)
        return self._title_frames

    def distinct_title_frames(self):
        """One title frame of each look (the blink)."""
        distinct = {}
        for f in self.title_frames():
            with open(f, "rb") as data:
                distinct.setdefault(zlib.crc32(data.read()), f)
        return list(distinct.values())

    def matches(self, picture, frames):
        return any(image_difference(picture, f) == 0 for f in frames)

    def picture(self, shot, factor, top, left, name):
        """The 640 x 480 picture shown at factor x factor at (left, top),
        checked to be made of whole blocks."""
        pw, ph = 640 * factor, 480 * factor
        big = crop(shot, f"{pw}x{ph}+{left}+{top}", os.path.join(self.workdir, name + "-p.png"))
        small = crop(big, f"{pw}x{ph}+0+0", os.path.join(self.workdir, name + "-s.png"),
                     sample="640x480")
        regrown = crop(small, "640x480+0+0", os.path.join(self.workdir, name + "-r.png"),
                       sample=f"{pw}x{ph}")
        self.assertEqual(image_difference(big, regrown), 0, f"{name}: not {factor} x {factor}")
        return small

    def assert_window_picture(self, game, factor, name, frames=None, device=1):
        """The window: menu bar, then the title picture at factor (device
        pixels) centred on black in the rest."""
        x, y, width, height = (v * device for v in self.rect(game))
        shot = self.shot(game, name)
        menu = self.menu_rows(shot)
        self.assertTrue(15 * device <= menu <= 60 * device, f"{name}: menu bar of {menu} rows")
        pw, ph = 640 * factor, 480 * factor
        left, top = (width - pw) // 2, menu + (height - menu - ph) // 2
        small = self.picture(shot, factor, top, left, name)
        self.assertTrue(self.matches(small, frames or self.title_frames()),
                        f"{name}: another picture")
        if left > 0:
            self.assertEqual(image_mean(shot, f"{left}x{ph}+0+{top}"), 0, f"{name}: left border")
        if top > menu:
            self.assertEqual(image_mean(shot, f"{pw}x{top - menu}+{left}+{menu}"), 0,
                             f"{name}: top border")
        return menu


class WaylandWindowTest(WaylandTest):
    def test_a_wayland_session_gets_a_wayland_window_showing_the_title(self):
        game = self.start_to_title()
        # Not an X client: there is no X server to be one of.
        self.assertEqual(self.sway.windows(game.proc.pid)[0].get("shell"), "xdg_shell")
        x, y, width, height = self.rect(game)
        self.assertEqual(width, 640)
        menu = self.assert_window_picture(game, 1, "title")
        self.assertEqual(height, 480 + menu)
        self.assertEqual(game.error_lines() if game.proc.poll() is not None else [], [])


class WaylandFramesTest(WaylandTest):
    def assert_frames_follow(self, game, picture_at):
        """A recording watched tick by tick; each picture (picture_at(i):
        the 640 x 480 picture shown now) must be the replay tool's frame of
        a tick between the reads around it, and no two the same."""
        ticks = "g_ticks"
        wait_for(lambda: game.read(ticks) > 4030, 60, what="the second game")
        shots = []
        for i in range(5):
            before = game.read(ticks)
            picture = picture_at(i)
            after = game.read(ticks)
            shots.append((before, after, picture))
            time.sleep(0.7)
        out = os.path.join(self.workdir, "frames")
        os.makedirs(out)
        ranges = ",".join(f"{max(1, b - 1)}-{a}" for b, a, _ in shots)
        subprocess.run([ARGS.replay, "--input", STAGED["recording"], "--frames", out,
                        "--frame-at", ranges], check=True, capture_output=True)
        seen = []
        for before, after, picture in shots:
            matched = [t for t in range(max(1, before - 1), after + 1)
                       if image_difference(picture, os.path.join(out, f"frame-{t}.png")) == 0]
            self.assertTrue(matched, f"the picture between ticks {before} and {after} is none "
                            "of the replay tool's frames")
            seen.append(matched[-1])
        self.assertEqual(len(set(seen)), len(seen), f"the picture stood still: {seen}")

    ENV = None  # the game's own, over the session's

    def assert_present_path(self, game):
        pass

    def test_the_picture_follows_the_ticks_exactly(self):
        game = self.start(env=self.ENV, args=["--watch", STAGED["recording"], "--speed", "1"])
        self.sway.window(game.proc.pid, "torvalune")
        self.assert_present_path(game)

        def picture_at(i):
            shot = self.shot(game, f"tick-{i}")
            return crop(shot, f"640x480+0+{self.menu_rows(shot)}", shot + "-picture.png")
        self.assert_frames_follow(game, picture_at)
        game.stop()


class WaylandGtkPaintTest(WaylandFramesTest):
    """The path a compositor without subsurfaces gets: GTK's frame clock
    paints the picture."""
    OUTPUT = (2048, 1600)
    SHARED = True
    ENV = {"TORVALUNE_GTK_PAINT": "1"}

    def assert_present_path(self, game):
        self.assertEqual(game.read("g_bFrameClockPaints"), 1, "the own surface is used")

    def test_a_resized_window_takes_the_largest_whole_factor(self):
        game = self.start_to_title(env=self.ENV)
        self.assert_present_path(game)
        menu = self.assert_window_picture(game, 1, "paint-1")
        self.sway.resize(game.proc.pid, 1500, 1100 + menu)
        wait_for(lambda: self.rect(game)[2:] == (1500, 1100 + menu), what="the window at 2 x")
        time.sleep(0.4)
        self.assert_window_picture(game, 2, "paint-2")
        game.stop()


class WestonTest(WaylandFramesTest):
    """Under weston's headless backend: nothing to press there, so the game
    starts full screen watching a recording."""

    def setUp(self):
        self.sway = Weston(*self.OUTPUT)
        self.addCleanup(self.sway.close)
        self.workdir = user_dir("torvalune-weston-e2e-")
        self.addCleanup(shutil.rmtree, self.workdir, True)

    def test_the_picture_follows_the_ticks_exactly(self):
        game = self.start(args=["--fullscreen", "--watch", STAGED["recording"], "--speed", "1"])

        def picture_at(i):
            # 1280 x 1024: factor 2, 32 black rows above and below.
            shot = self.sway.screenshot(os.path.join(self.workdir, f"tick-{i}.png"))
            self.assertEqual(image_mean(shot, "1280x32+0+0"), 0, "the top border")
            self.assertEqual(image_mean(shot, "1280x32+0+992"), 0, "the bottom border")
            return self.picture(shot, 2, 32, 0, f"tick-{i}")
        self.assert_frames_follow(game, picture_at)


class WaylandKeysTest(WaylandTest):
    def test_the_shield_keys_taps_and_the_arrows(self):
        game = self.start_to_play()
        e2e.DesktopTest.calm(self, game)
        for key, colour in (("x", 2), ("c", 3), ("z", 1)) * 2:
            # Press and release in one message: well inside a tick.
            self.sway.key(key)
            time.sleep(0.1)
            self.assertEqual(game.read("g_player.shieldColor"), colour, f"the tap of {key}")
        moved = 0
        for key, axis, sign in (("Right", 0, 1), ("Left", 0, -1), ("Down", 1, 1), ("Up", 1, -1)):
            before = game.read("g_player.x", "g_player.y")
            self.sway.hold(key, 0.4)
            after = game.read("g_player.x", "g_player.y")
            delta = (after[axis] - before[axis]) * sign
            self.assertGreaterEqual(delta, 0, f"{key} moved the player backwards")
            moved += delta > 0
        self.assertGreaterEqual(moved, 2)

    def test_keys_by_their_place_on_a_russian_keyboard(self):
        # Keys pressed by position with the compositor's Russian layout
        # ("ru" has no Latin group behind it, "ru,us" has one).
        game = self.start_to_play()
        e2e.DesktopTest.calm(self, game)
        for layout in ("ru", "ru,us"):
            keys = self.sway.keyboard_of(ARGS.keys, layout)
            self.addCleanup(keys.close)
            # The places of X, C and Z on a US board.
            for code, colour in ((45, 2), (46, 3), (44, 1)):
                keys.key(code)
                time.sleep(0.2)
                self.assertEqual(game.read("g_player.shieldColor"), colour,
                                 f"key {code} on the {layout} layout")
            for active in (0, 1):
                keys.key(25)  # P's place
                wait_for(lambda: game.read("g_bActive") == active,
                         what=f"P's place {'resuming' if active else 'pausing'} ({layout})")
            keys.close()


class WaylandPreferencesTest(WaylandTest):
    def press(self, *keys):
        # A button the mnemonic reaches takes a moment to be clicked.
        for key in keys:
            self.sway.key(key)
            time.sleep(0.4)

    def test_a_key_rebound_by_pressing_esc_refused_and_ok_saved(self):
        game = self.start_to_play(env=ENGLISH)
        e2e.DesktopTest.calm(self, game)
        self.press("ctrl+comma")
        wait_for(lambda: "Preferences" in self.sway.titles(game.proc.pid), what="Preferences")
        self.assertFalse(game.ticking(), "the game ran under the preferences")
        self.press("ctrl+Page_Down", "alt+b", "q", "alt+c", "Escape")
        self.assertIn("Preferences", self.sway.titles(game.proc.pid), "Esc closed it")
        self.press("alt+o")
        wait_for(lambda: "Preferences" not in self.sway.titles(game.proc.pid),
                 what="Preferences to close")
        wait_for(lambda: game.ticking(), what="ticks after the preferences")
        for key, colour in (("q", 2), ("c", 3), ("x", 3)):
            self.sway.hold(key, 0.1)
            self.assertEqual(game.read("g_player.shieldColor"), colour, f"after {key}")
        self.sway.key("Escape")
        self.assertEqual(game.exit_code(), 0)
        with open(os.path.join(game.workdir, "config", "torvalune", "settings.ini")) as f:
            text = f.read()
        self.assertIn("\nB=q;\nC=c;\n", text)


class WaylandPauseTest(WaylandTest):
    def means(self, game, name):
        shot = self.shot(game, name)
        menu = self.menu_rows(shot)
        return image_mean(shot, f"640x480+0+{menu}"), image_mean(shot, f"240x60+200+{menu + 210}")

    def test_p_and_focus_loss_pause_under_the_overlay_and_play_resumes(self):
        game = self.start_to_play()
        # No enemy: the clock stands still for a stunned or dying player too.
        e2e.DesktopTest.calm(self, game)
        playing, _ = self.means(game, "playing")
        self.sway.key("p")
        wait_for(lambda: game.read("g_bActive") == 0, what="the pause")
        left = game.read("g_game.timeLeft")
        time.sleep(0.7)
        self.assertEqual(game.read("g_game.timeLeft"), left, "ticks while paused")
        paused, centre = self.means(game, "paused")
        self.assertLess(paused, playing * 0.75, "no dimmed picture while paused")
        self.assertGreater(centre, paused, "no PAUSED in the middle")
        self.sway.key("p")
        wait_for(lambda: game.read("g_bActive") == 1, what="the resume")
        wait_for(lambda: game.read("g_game.timeLeft") < left, what="the clock again")
        self.assertGreater(self.means(game, "resumed")[0], playing * 0.75, "the overlay stayed")

        # Another window takes the focus: the game stands still, and goes on
        # where it was once it has the focus again, given back while the
        # other window stays and once it is closed.
        other = self.sway.popen(["foot", "--title", "other", "sleep", "60"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, other)
        for back in ("focus", "close"):
            if back == "close":
                self.sway.command("[title=other] focus")
            wait_for(lambda: game.read("g_bActive") == 0, what=f"deactivation ({back})")
            left = game.read("g_game.timeLeft")
            time.sleep(0.5)
            self.assertEqual(game.read("g_game.timeLeft"), left)
            if back == "focus":
                self.sway.command(f"[pid={game.proc.pid}] focus")
            else:
                stop_process(other)
            wait_for(lambda: game.read("g_bActive") == 1, what=f"reactivation ({back})")
            wait_for(lambda: game.read("g_game.timeLeft") < left, what=f"the clock again ({back})")


class WaylandFullScreenTest(WaylandTest):
    def full_screen(self, game, how="F11"):
        wait_for(lambda: self.rect(game) == (0, 0) + self.OUTPUT, what=f"full screen by {how}")
        time.sleep(0.4)

    def windowed(self, game, menu):
        wait_for(lambda: self.rect(game)[2:] == (640, 480 + menu), what="the window again")
        time.sleep(0.4)

    def bar_shown(self, game, menu):
        shot = self.sway.screenshot(os.path.join(self.workdir, "bar.png"))
        return image_mean(shot, f"1280x{menu}+0+32") > 0.5

    def test_f11_and_alt_enter_switch_full_screen_and_back(self):
        game = self.start_to_title()
        menu = self.assert_window_picture(game, 1, "window")
        for keys in (["F11"], ["alt+Return"]):
            # The pointer over the picture, where full screen's picture row
            # 250 comes, and left there: no cursor in full screen.
            self.sway.pointer(640, 32 + 2 * 250)
            self.sway.key(*keys)
            self.full_screen(game, keys)
            # 1280 x 1024: factor 2, 32 black rows above and below.
            shot = self.sway.screenshot(os.path.join(self.workdir, "full.png"))
            self.assertEqual(image_mean(shot, "1280x32+0+0"), 0)
            self.assertEqual(image_mean(shot, "1280x32+0+992"), 0)
            small = self.picture(shot, 2, 32, 0, "full")
            self.assertTrue(self.matches(small, self.title_frames()), f"{keys}: the picture")
            self.sway.key(*keys)
            self.windowed(game, menu)
            self.sway.pointer(5, 5)  # off the window: its cursor is drawn
            self.assert_window_picture(game, 1, "back")
            self.assertEqual(game.ticks()[0], SCENE_TITLE, f"{keys} started a game")
        self.assertTrue(game.ticking())

    def test_the_menu_bar_auto_hides_and_comes_back_with_the_window(self):
        game = self.start_to_title()
        menu = self.assert_window_picture(game, 1, "window")
        for round_ in range(2):
            self.sway.key("F11")
            self.full_screen(game)
            # Picture rows: screen y = 32 + 2 * row; the bar shows above row
            # 100 and goes below row 200.
            self.sway.pointer(640, 32 + 2 * 250)
            self.sway.pointer(640, 32 + 2 * 150)
            wait_for(lambda: not self.bar_shown(game, menu), what="the bar covered")
            self.sway.pointer(640, 40)
            wait_for(lambda: self.bar_shown(game, menu), what="the menu bar at the top")
            self.sway.pointer(640, 32 + 2 * 250)
            wait_for(lambda: not self.bar_shown(game, menu), what="the bar to go at row 250")
            # The compositor draws the cursor into the screenshots: over the
            # picture in full screen there is none.
            time.sleep(0.3)
            shot = self.sway.screenshot(os.path.join(self.workdir, "cursor.png"))
            small = self.picture(shot, 2, 32, 0, "cursor")
            self.assertTrue(self.matches(small, self.title_frames()), "a cursor in full screen")
            # Back to the window with the bar hidden: it comes back, at the
            # window's size, on every round.
            self.sway.key("F11")
            self.windowed(game, menu)
            self.sway.pointer(5, 5)  # off the window
            self.assert_window_picture(game, 1, f"back-{round_}")

    def test_a_paused_game_keeps_its_dimmed_picture_across_a_switch(self):
        game = self.start_to_play()
        menu = self.menu_rows(self.shot(game, "playing"))
        playing = image_mean(self.shot(game, "playing"), f"640x480+0+{menu}")
        # Paused in the window, then full screen; paused in full screen,
        # then the window.
        self.sway.key("p")
        wait_for(lambda: game.read("g_bActive") == 0, what="the pause")
        for name, full in (("full", True), ("window", False)):
            self.sway.key("F11")
            if full:
                self.full_screen(game)
                shot = self.sway.screenshot(os.path.join(self.workdir, "paused-full.png"))
                mean = image_mean(shot, "1280x960+0+32")
                centre = image_mean(shot, "480x120+400+452")
            else:
                self.windowed(game, menu)
                shot = self.shot(game, "paused-window")
                mean = image_mean(shot, f"640x480+0+{menu}")
                centre = image_mean(shot, f"240x60+200+{menu + 210}")
            self.assertGreater(mean, playing * 0.2, f"{name}: black under the overlay")
            self.assertLess(mean, playing * 0.75, f"{name}: not dimmed")
            self.assertGreater(centre, mean, f"{name}: no PAUSED")
            self.assertEqual(game.read("g_bActive"), 0)
        self.sway.key("p")
        wait_for(lambda: game.read("g_bActive") == 1, what="the resume")


class WaylandZoomTest(WaylandTest):
    OUTPUT = (2048, 1600)

    def test_a_resized_window_and_scale_take_the_largest_whole_factor(self):
        game = self.start_to_title()
        menu = self.assert_window_picture(game, 1, "start")
        for width, height, factor in ((1280, 960, 2), (1920, 1440, 3), (1500, 1100, 2),
                                      (640, 480, 1)):
            self.sway.resize(game.proc.pid, width, height + menu)
            wait_for(lambda: self.rect(game)[2:] == (width, height + menu),
                     what=f"the window at {width} x {height}")
            time.sleep(0.4)
            self.assert_window_picture(game, factor, f"zoom-{width}")
        game.stop()
        for n in (2, 3):
            game = self.start_to_title(args=["--scale", str(n)])
            self.assertEqual(self.rect(game)[2], 640 * n)
            self.assert_window_picture(game, n, f"scale-{n}")
            game.stop()


class WaylandModesTest(WaylandTest):
    OUTPUT = (2048, 1600)
    SHARED = True

    def full_screen_bar_shown(self):
        shot = self.sway.screenshot(os.path.join(self.workdir, "bar.png"))
        return image_mean(shot, "1920x15+64+80") > 0.5

    def test_the_sharp_mode_shows_the_whole_factor_smoothed_down_exactly(self):
        config = user_dir("config-", self.workdir)
        game = self.start_to_title(args=["--scale-mode", "sharp"], config=config)
        menu = self.assert_window_picture(game, 1, "sharp-1")
        # At a whole factor's size, the whole factor's picture.
        self.sway.resize(game.proc.pid, 1280, 960 + menu)
        wait_for(lambda: self.rect(game)[2:] == (1280, 960 + menu), what="the window at 2 x")
        time.sleep(0.4)
        self.assert_window_picture(game, 2, "sharp-2")
        # Kept in the settings, and taken from them by the next start.
        self.sway.key("Escape")
        self.assertEqual(game.exit_code(), 0)
        with open(os.path.join(config, "torvalune", "settings.ini")) as f:
            self.assertIn("ScaleMode=sharp\n", f.read())
        game = self.start_to_title(config=config)
        self.assert_window_picture(game, 2, "sharp-again")
        # 1350 x 1010 holds 1344 x 1008 at 4:3 (3 columns and a row of black
        # on each side): the 3 x picture smoothed down to 0.7 of it (cairo's
        # good filter is bilinear above 0.75), pixel for pixel.
        self.sway.resize(game.proc.pid, 1350, 1010 + menu)
        wait_for(lambda: self.rect(game)[2:] == (1350, 1010 + menu),
                 what="the window at 1350 x 1010")
        time.sleep(0.4)
        shot = self.shot(game, "sharp")
        left, top = 3, menu + 1
        for what, area in (("left", f"{left}x1010+0+{menu}"), ("right", f"3x1010+1347+{menu}"),
                           ("top", f"1344x1+{left}+{menu}"), ("bottom", f"1344x1+{left}+{menu + 1009}")):
            self.assertEqual(image_mean(shot, area), 0, f"the {what} border")
        picture = crop(shot, f"1344x1008+{left}+{top}", os.path.join(self.workdir, "sharp-p.png"))
        expected = []
        for i, frame in enumerate(self.distinct_title_frames()):
            out = os.path.join(self.workdir, f"sharp-ref-{i}.png")
            subprocess.run([ARGS.sharp, frame, "1344", "1008", out], check=True)
            expected.append(out)
        differences = [image_difference(picture, e) for e in expected]
        self.assertIn(0, differences, "not the 3 x picture smoothed down")

    def test_full_screen_at_start_shows_the_picture_hides_the_bar_and_the_cursor(self):
        # 2048 x 1600: factor 3, 64 columns and 80 rows of black around it;
        # picture row r at screen row 80 + 3 r. The pointer lies where the
        # picture comes, and does not move: no bar and no cursor over it.
        self.sway.pointer(1024, 80 + 3 * 250)
        game = self.start(args=["--fullscreen"])
        wait_for(lambda: self.sway.windows(game.proc.pid) and
                 self.rect(game) == (0, 0) + self.OUTPUT, what="full screen at start")
        wait_for(lambda: game.ticks()[1] > 60, what="the title's first ticks")
        time.sleep(0.4)
        for name in ("start", "bar-gone"):
            shot = self.sway.screenshot(os.path.join(self.workdir, f"full-{name}.png"))
            self.assertEqual(image_mean(shot, "2048x80+0+0"), 0, f"{name}: top")
            self.assertEqual(image_mean(shot, "64x1600+0+0"), 0, f"{name}: left")
            small = self.picture(shot, 3, 80, 64, f"full-{name}")
            self.assertTrue(self.matches(small, self.title_frames()), f"{name}: the picture")
            self.sway.pointer(1024, 80 + 3 * 50)
            wait_for(self.full_screen_bar_shown, what="the menu bar at the top")
            self.sway.pointer(1024, 80 + 3 * 250)
            wait_for(lambda: not self.full_screen_bar_shown(), what="the bar to go")
            time.sleep(0.3)
        self.sway.key("F11")
        wait_for(lambda: self.rect(game)[2] == 640, what="the window")
        self.sway.pointer(0, 0)
        self.assert_window_picture(game, 1, "windowed")

    def test_a_maximised_window_takes_the_largest_whole_factor_and_keeps_its_scale(self):
        # sway maximises no floating window: tiled, it fills the output as
        # a maximised one does, and tells GTK so.
        game = self.start_to_title()
        menu = self.assert_window_picture(game, 1, "floating")
        # The player's choice: 2 x, by resizing.
        self.sway.resize(game.proc.pid, 1280, 960 + menu)
        wait_for(lambda: self.rect(game)[2:] == (1280, 960 + menu), what="the window at 2 x")
        time.sleep(0.4)  # the game's own allocation follows sway's
        self.sway.command(f"[pid={game.proc.pid}] floating disable")
        wait_for(lambda: self.rect(game) == (0, 0) + self.OUTPUT, what="the window tiled")
        time.sleep(0.4)
        self.assert_window_picture(game, 3, "tiled")
        self.sway.key("Escape")
        self.assertEqual(game.exit_code(), 0)
        with open(os.path.join(game.workdir, "config", "torvalune", "settings.ini")) as f:
            self.assertIn("Scale=2\n", f.read(), "the maximised size saved as the scale")

    def test_the_pad_plays_under_wayland(self):
        # SDL's pad path needs no window system (the game starts its pad
        # subsystem alone): SDL's virtual pad, made in the game, stands in
        # for a device (no /dev/uinput here).
        game = self.start_to_play()
        e2e.DesktopTest.calm(self, game)
        index = FaultGame.call(game, "SDL_JoystickAttachVirtual(8, 2, 12, 1)")[0]
        self.assertGreaterEqual(index, 0)
        wait_for(lambda: game.read("g_pJoystick != 0") == 1, step=0.5, what="the pad taken")
        for button, colour in ((1, 2), (2, 3), (0, 1)):
            FaultGame.call(game, f"SDL_JoystickSetVirtualButton(g_pJoystick, {button}, 1)")
            wait_for(lambda: game.read("g_player.shieldColor") == colour, step=0.3,
                     what=f"pad button {button}'s shield")
            FaultGame.call(game, f"SDL_JoystickSetVirtualButton(g_pJoystick, {button}, 0)")
        x = game.read("g_player.x")
        FaultGame.call(game, "SDL_JoystickSetVirtualAxis(g_pJoystick, 0, 32767)")
        wait_for(lambda: game.read("g_player.x") > x, step=0.3, what="the stick moving the player")
        FaultGame.call(game, "SDL_JoystickSetVirtualAxis(g_pJoystick, 0, 0)")
        FaultGame.call(game, f"SDL_JoystickDetachVirtual({index})")
        wait_for(lambda: game.read("g_pJoystick != 0") == 0, step=0.5, what="the pad let go")
        self.assertIsNone(game.proc.poll())


class WaylandHiDpiTest(WaylandTest):
    OUTPUT = (2048, 1600)
    SCALE = 2

    def test_on_a_scale_2_output_the_picture_is_whole_device_pixels(self):
        game = self.start_to_title()
        # 1 x in logical pixels: 2 device pixels a picture pixel.
        self.assertEqual(self.rect(game)[2], 640)
        self.assert_window_picture(game, 2, "hidpi", device=2)


class WaylandFractionalScaleTest(WaylandTest):
    OUTPUT = (2048, 1600)
    SCALE = 1.5

    def test_at_a_fractional_scale_gtk_draws_at_the_next_whole_one_and_it_is_shrunk(self):
        # What the README says of 150 %: the window at 2 x in its buffer,
        # shrunk to 1.5 x by the compositor, so soft rather than whole pixels.
        game = self.start_to_title(env={"WAYLAND_DEBUG": "1"})
        self.assertEqual(self.rect(game)[2], 640)
        time.sleep(0.5)
        self.assertTrue(any(".set_buffer_scale(2)" in line for line in game.errors),
                        "not drawn at scale 2")
        shot = self.shot(game, "fractional")
        menu = self.menu_rows(shot)
        picture = crop(shot, f"960x720+0+{menu}", os.path.join(self.workdir, "fractional-p.png"))
        # Not made of blocks: the nearest 1.5 x enlargement of no title frame.
        for f in self.distinct_title_frames():
            grown = crop(f, "640x480+0+0", os.path.join(self.workdir, "nearest.png"),
                         sample="960x720")
            self.assertGreater(image_difference(picture, grown), 10000, "whole pixels at 150 %")
        # Yet the picture: near a title frame smoothed to that size.
        smooth = os.path.join(self.workdir, "smooth.png")
        errors = []
        for f in self.distinct_title_frames():
            subprocess.run(["convert", f, "-filter", "Triangle", "-resize", "960x720!", smooth],
                           check=True)
            done = subprocess.run(["compare", "-metric", "RMSE", picture, smooth, "null:"],
                                  capture_output=True, text=True)
            errors.append(float(done.stderr.split("(")[1].rstrip(")")))
        self.assertLess(min(errors), 0.05, f"another picture: {errors}")


class WaylandHiddenTest(WaylandTest):
    """A window on a workspace not shown gets no frame callbacks and loses
    the focus: the game pauses, and comes back showing its picture, at its
    pace, without catching up the time it was away."""

    def ticks_over(self, game, seconds):
        before, start = game.read("g_ticks"), time.monotonic()
        time.sleep(seconds)
        return game.read("g_ticks") - before, time.monotonic() - start

    def test_a_window_on_another_workspace_pauses_and_comes_back(self):
        game = self.start_to_title()
        pid = game.proc.pid
        self.sway.run("swaymsg", f"[pid={pid}] move container to workspace 2")
        wait_for(lambda: not game.ticking(), what="the pause on another workspace")
        self.assertEqual(self.ticks_over(game, 1.5)[0], 0)
        self.sway.run("swaymsg", f"[pid={pid}] move container to workspace 1")
        self.sway.run("swaymsg", f"[pid={pid}] focus")
        wait_for(game.ticking, what="the ticks back on the shown workspace")
        ticks, seconds = self.ticks_over(game, 1)
        self.assertGreater(ticks, 50 * seconds, "the game slow after coming back")
        self.assertLess(ticks, 80 * seconds + 10, "the hidden time caught up")
        self.assert_window_picture(game, 1, "shown-again")


class WaylandMenuTest(WaylandTest):
    def open_menu(self, game, key):
        """The key that opens a menu, then the wait for the menu to hold the
        game: an item's key sent before it has the keyboard is lost to it."""
        self.sway.key(key)
        wait_for(lambda: not game.ticking(), what=f"the menu of {key}")

    def box(self, game, keys, title, close):
        """The keys open the box titled so; the game stands still under it
        and close closes only it."""
        pid = game.proc.pid
        self.open_menu(game, keys[0])
        for key in keys[1:]:
            self.sway.key(key)
            time.sleep(0.3)
        self.sway.window(pid, title)
        self.assertFalse(game.ticking(), f"the game ran under {title}")
        self.sway.key(close)
        wait_for(lambda: title not in self.sway.titles(pid), what=f"{title} to close")
        wait_for(game.ticking, what=f"ticks after {title}")

    def test_the_menus_by_pointer_and_by_keyboard_in_japanese_and_english(self):
        # Where the Help menu's title lies on the bar, in each language.
        for env, help_x, about, controls in (({}, 95, ABOUT_CAPTION, "操作方法"),
                                             (ENGLISH, 62, "About", "Controls")):
            with self.subTest(about=about):
                game = self.start_to_title(env=env)
                pid = game.proc.pid
                x, y, _, _ = self.rect(game)
                menu = self.menu_rows(self.shot(game, "menu"))
                for item, title in ((0, about), (1, controls)):
                    self.sway.click(x + help_x, y + menu // 2)
                    time.sleep(0.4)
                    self.assertFalse(game.ticking(), "the game ran with its menu open")
                    self.sway.click(x + help_x + 10, y + menu + 12 + 25 * item)
                    self.sway.window(pid, title)
                    self.assertFalse(game.ticking(), f"the game ran under {title}")
                    self.sway.pointer(0, 0)
                    self.sway.key("Escape" if item == 0 else "Return")
                    wait_for(lambda: title not in self.sway.titles(pid),
                             what=f"{title} to close")
                    wait_for(game.ticking, what=f"ticks after {title}")
                # By keyboard, the pointer on the picture (a pointer that
                # never came in has a test of its own).
                self.sway.pointer(x + 320, y + menu + 240)
                self.box(game, ["alt+h", "a"], about, "Escape")
                self.box(game, ["alt+h", "c"], controls, "Return")
                # F10 opens the first menu; the arrows go to Help's first item.
                self.box(game, ["F10", "Right", "Down", "Return"], about, "Return")
                self.open_menu(game, "alt+f")
                self.sway.key("x")
                self.assertEqual(game.exit_code(), 0, "File > Exit by its mnemonic")

    def test_a_mnemonic_opens_its_menu_when_the_pointer_never_came_in(self):
        # A player on the keyboard alone: the pointer lies outside the
        # window from the start.
        game = self.start_to_title(env=ENGLISH)
        x, y, width, height = self.rect(game)
        self.assertTrue(x > 0 and y > 0, "the window at the output's corner")
        self.box(game, ["alt+h", "a"], "About", "Escape")
        self.box(game, ["alt+h", "c"], "Controls", "Return")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--keys", required=True)
    parser.add_argument("--sharp", required=True)
    ARGS, rest = parser.parse_known_args()
    e2e.ARGS = ARGS
    # What the session's user runs and reads, where it can read it.
    stage = Stage()
    try:
        STAGED["game"] = stage.add(ARGS.game, "bin/torvalune")
        locale = os.path.join(os.path.dirname(ARGS.game), "locale")
        if os.path.isdir(locale):
            stage.add(locale, "bin/locale")
        STAGED["data"] = stage.add(ARGS.data, "data")
        STAGED["recording"] = stage.add(RECORDING)
        ARGS.keys = stage.add(ARGS.keys)
        program = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False)
    finally:
        stage.close()
    sys.exit(not program.result.wasSuccessful())


if __name__ == "__main__":
    main()

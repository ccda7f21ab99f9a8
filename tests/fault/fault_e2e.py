#!/usr/bin/env python3
"""The desktop program under faults: broken or missing files, no sound device,
a working directory it cannot write, and a crash in the middle of saving the
high score. Nothing may crash, hang or lose the old high score.

Each test has its own Xvfb and openbox (the desktop suite's helpers) and a
fresh working directory; the game's state is read, and a finished game
forced, through gdb. Every process started is ended by its process id.

usage: fault_e2e.py --game PATH --nosheet PATH --data DIR --sheet FILE
                    [unittest arguments]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import desktop_e2e as e2e  # noqa: E402

ARGS = None
SCENE_TITLE, SCENE_PLAY, SCENE_FAILED = 1, 2, 4
SAVE_FAILED = "データファイルのオープンに失敗しました。保存を中止しました。"
SOUND_FILES = ["mecha09_r.wav", "puu78.wav", "power22.wav", "puu58.wav", "voice030.wav",
               "noise15.wav", "open13.wav", "voice005.wav", "torvalune.mid", "puu25.wav",
               "puu03.wav", "gameover.mid", "push01.wav", "pi24.wav", "chari08.wav",
               "cursor08.wav"]


class FaultGame(e2e.Game):
    """The program with an environment and a launcher of the test's choice;
    its output goes to a log beside the working directory, not into it."""

    def __init__(self, display, workdir, logdir, program, env=None, wrapper=()):
        self.display = display
        self.logpath = os.path.join(logdir, "game.log")
        self.log = open(self.logpath, "w")
        # Settings of the test's own, never the user's.
        full_env = dict(display.env, SDL_AUDIODRIVER="dummy", **e2e.JAPANESE,
                        XDG_CONFIG_HOME=os.path.join(logdir, "config"))
        full_env.update(env or {})
        self.proc = subprocess.Popen(list(wrapper) + [program], cwd=workdir, env=full_env,
                                     stdout=self.log, stderr=subprocess.STDOUT)

    def output(self):
        self.log.flush()
        with open(self.logpath, encoding="utf-8", errors="replace") as f:
            return f.read()

    def gdb(self, *commands):
        cmd = ["gdb", "-nx", "-batch", "-iex", "set auto-solib-add off", "-p", str(self.proc.pid)]
        for c in commands:
            cmd += ["-ex", c]
        done = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
        if done.returncode != 0 or "No symbol" in done.stderr:
            raise AssertionError(f"gdb {commands}: {done.stderr[-500:]}")

    def write(self, *assignments):
        """Sets C++ variables in the running game."""
        self.gdb(*[f"set var {a}" for a in assignments])

    def call(self, *calls):
        """Calls functions of the game ("Name(arg, ...)", integer and pointer
        arguments) in its own thread, at the start of a tick; their int results.

        gdb's own `call` writes the whole register state back, the extended
        state included, which some kernels refuse ("Couldn't write extended
        state status"). So only general registers are set here: the game
        thread is stopped on entering GameTick, where no argument or
        caller-saved register is live, each call runs on the stack below and
        returns to that same entry, and the stack pointer is put back."""
        cmd = ["gdb", "-nx", "-batch", "-iex", "set auto-solib-add off", "-p", str(self.proc.pid)]
        ex = []
        if any(c.startswith("SDL_") for c in calls):
            ex.append("sharedlibrary libSDL2")
        ex += ["break *GameTick", "continue", "delete",
               "set $tv_rsp = (long)$rsp", "set $tv_rip = (long)$pc"]
        for c in calls:
            m = re.fullmatch(r"\s*(\w+)\((.*)\)\s*", c)
            if not m:
                raise ValueError(f"not a call: {c}")
            args = [a.strip() for a in m.group(2).split(",") if a.strip()]
            ex += ["set $tv_sp = ($tv_rsp - 4096) & ~15",
                   "set *(long*)($tv_sp - 8) = $tv_rip",
                   "set $rsp = $tv_sp - 8"]
            for reg, a in zip(("rdi", "rsi", "rdx", "rcx", "r8", "r9"), args):
                ex.append(f"set ${reg} = (long)({a})")
            ex += [f"set $pc = (long)&{m.group(1)}",
                   "tbreak *$tv_rip if (long)$rsp == $tv_sp", "continue",
                   "print (long long)(int)$eax"]
        ex.append("set $rsp = $tv_rsp")
        for e in ex:
            cmd += ["-ex", e]
        done = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
        values = [int(v) for v in re.findall(r"^\$\d+ = (-?\d+)", done.stdout, re.M)]
        if len(values) != len(calls) or "No symbol" in done.stderr:
            raise AssertionError(f"gdb could not call {calls}: {done.stdout[-500:]} {done.stderr[-500:]}")
        return values


class FaultTest(unittest.TestCase):
    def setUp(self):
        self.display = e2e.Display()
        self.addCleanup(self.display.close)
        self.root = tempfile.mkdtemp(prefix="torvalune-fault-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def workdir(self, data="link"):
        """A fresh working directory: data/ linked, copied (to be broken) or left out."""
        d = tempfile.mkdtemp(dir=self.root)
        if data == "link":
            os.symlink(os.path.abspath(ARGS.data), os.path.join(d, "data"))
        elif data == "copy":
            shutil.copytree(ARGS.data, os.path.join(d, "data"))
        return d

    def start(self, workdir, program=None, env=None, wrapper=()):
        logdir = tempfile.mkdtemp(dir=self.root)
        game = FaultGame(self.display, workdir, logdir, program or ARGS.game, env, wrapper)
        self.addCleanup(game.stop)
        return game

    def dismiss_boxes(self, game, first_wait=8.0):
        return e2e.dismiss_boxes(self.display, game, first_wait)

    def at_title(self, game):
        game.window()
        e2e.wait_for(lambda: (lambda s, f: s == SCENE_TITLE and f > 60)(*game.ticks()), 20,
                     what="the title's first ticks")

    def to_play(self, game):
        self.at_title(game)
        self.display.hold("Return", 0.2)
        e2e.wait_for(lambda: game.ticks()[0] == SCENE_PLAY, what="the play scene")

    def finish_game(self, game, score):
        """Plays into a game, then leaves it one life and one tick with the
        given score: the game ends as by a time-out. No enemy rises and none
        is left, nor any shot, so that nothing scores on the way there."""
        self.to_play(game)
        game.write(f"g_game.score = {score}", "g_game.lives = 1", "g_game.timeLeft = 1",
                   "g_game.enemyCap = 0", *[f"g_enemies[{i}].species = 0" for i in range(1, 40)],
                   *[f"g_shots[{i}].kind = 0" for i in range(1, 30)])
        e2e.wait_for(lambda: game.read("g_scene.scene", "g_scene.step") == [SCENE_FAILED, 3], 40,
                     step=0.5, what="the game-over screen")

    def still_running(self, game):
        self.assertIsNone(game.proc.poll(), "the game ended")
        self.assertTrue(game.ticking(), "the game stopped ticking")


class SoundFileTest(FaultTest):
    def test_corrupt_and_truncated_sound_files_show_a_box_per_fault_and_the_game_goes_on(self):
        d = self.workdir(data="copy")
        with open(os.path.join(d, "data", "open13.wav"), "wb") as f:
            f.write(b"RIFF\x10\x00\x00\x00WAVEjunk" + bytes(range(256)) * 4)
        for name, keep in (("pi24.wav", 40), ("torvalune.mid", 10)):
            path = os.path.join(d, "data", name)
            with open(path, "rb") as f:
                head = f.read(keep)
            with open(path, "wb") as f:
                f.write(head)
        game = self.start(d)
        # The two that do not load share one box; the cut tune has its own.
        self.assertEqual(self.dismiss_boxes(game), 2)
        for name in ("open13.wav", "pi24.wav", "torvalune.mid"):
            self.assertIn(f"torvalune: サウンドファイルを読み込めません: {os.path.realpath(d)}/data/{name}: ",
                          game.output())
        self.to_play(game)
        # The broken slots asked to play: silence, nothing else.
        game.call("PlaySound(7)", "PlaySound(14)", "PlaySound(9)", "StopSound(9)")
        self.still_running(game)

    def test_without_a_soundfont_the_tunes_are_silent_and_it_is_said_once(self):
        game = self.start(self.workdir(), env={"SDL_SOUNDFONTS": "/nonexistent/none.sf2"})
        self.assertEqual(self.dismiss_boxes(game, first_wait=3.0), 0)
        self.to_play(game)
        self.still_running(game)
        self.assertEqual(game.output().count(
            "torvalune: 曲のサウンドフォントを読み込めません: /nonexistent/none.sf2: "), 1,
            game.output())

    def test_without_an_audio_device_one_box_then_a_failed_exit(self):
        game = self.start(self.workdir(), env={"SDL_AUDIODRIVER": "nosuchdriver"})
        self.assertEqual(self.dismiss_boxes(game), 1)
        self.assertEqual(game.exit_code(timeout=15), 1)
        self.assertIn("torvalune: オーディオデバイスを開けません: nosuchdriver: ", game.output())
        self.assertIn("--no-sound", game.output())


class ControllerTest(FaultTest):
    PAD = "g_pJoystick"
    OPEN = PAD + " != 0"

    def test_a_pad_pulled_out_mid_game_is_let_go_and_the_keyboard_plays_on(self):
        game = self.start(self.workdir())
        self.to_play(game)
        # No enemy, so no stun can stop the walk: the round set up again
        # with room for none.
        game.call("SetupRound()")
        game.write("g_game.enemyCap = 0")
        self.assertEqual(game.read(self.OPEN), 0, "no pad at start")
        # A pad plugged in during play: SDL's virtual one, made in the game.
        index = game.call("SDL_JoystickAttachVirtual(8, 2, 12, 1)")[0]  # an arcade pad
        self.assertGreaterEqual(index, 0)
        e2e.wait_for(lambda: game.read(self.OPEN) == 1, step=0.5, what="the pad taken")
        x = game.read("g_player.x")
        game.call(f"SDL_JoystickSetVirtualAxis({self.PAD}, 0, 32767)")
        e2e.wait_for(lambda: game.read("g_player.x") > x, step=0.5, what="the stick moving the player")
        # Pulled out with the stick still held over.
        game.call(f"SDL_JoystickDetachVirtual({index})")
        e2e.wait_for(lambda: game.read(self.OPEN) == 0, step=0.5, what="the pad let go")
        x = game.read("g_player.x")
        time.sleep(0.5)
        self.assertEqual(game.read("g_player.x"), x, "the pulled pad still moves the player")
        self.display.hold("Left", 0.5)
        self.assertLess(game.read("g_player.x"), x, "without the pad the keyboard does not move the player")
        self.still_running(game)


class SheetFileTest(FaultTest):
    def test_a_corrupt_or_cut_sheet_file_ends_start_up_with_a_failed_exit(self):
        with open(ARGS.sheet, "rb") as f:
            sheet = f.read()
        cases = {
            "garbage": (b"BM" + bytes(range(256)) * 8, "BMP ヘッダーの大きさが不明です"),
            "cut in the pixels": (sheet[: len(sheet) // 2], "ピクセルデータが途中で切れています"),
            "cut in the header": (sheet[:30], "BMP ファイルとしては短すぎます"),
            "empty": (b"", "BMP ファイルとしては短すぎます"),
        }
        for what, (content, reason) in cases.items():
            with self.subTest(what):
                d = self.workdir()
                with open(os.path.join(d, "GAMEBMP"), "wb") as f:
                    f.write(content)
                game = self.start(d, program=ARGS.nosheet)
                self.assertEqual(game.exit_code(timeout=20), 1)
                self.assertEqual(self.display.windows("^Error$"), [])
                self.assertIn(f"torvalune: スプライトシートを読み込めません: GAMEBMP: {reason}\n",
                              game.output())


class HighScoreFileTest(FaultTest):
    def test_what_the_file_holds_gives_the_high_score_at_the_title(self):
        cases = [
            ("junk", b"junk", 0),
            ("a negative number", b"-50", -50),
            ("beyond int32", b"99999999999", 0),
            ("just beyond int32", b"2147483648", 0),
            ("the lowest int32", b"-2147483648", -2147483648),
            ("a number and text", b"  77 points\n", 77),
            ("nothing", b"", 0),
        ]
        for what, content, want in cases:
            with self.subTest(what):
                d = self.workdir()
                with open(os.path.join(d, "high_score.txt"), "wb") as f:
                    f.write(content)
                game = self.start(d)
                self.at_title(game)
                self.assertEqual(game.read("g_game.highScore"), want)
                game.stop()

    def test_a_negative_high_score_is_beaten_by_a_game_of_0_points(self):
        d = self.workdir()
        with open(os.path.join(d, "high_score.txt"), "w") as f:
            f.write("-50")
        game = self.start(d)
        self.finish_game(game, 0)
        with open(os.path.join(d, "high_score.txt")) as f:
            self.assertEqual(f.read(), "0")

    def test_a_directory_in_the_files_place_reads_0_and_a_save_only_says_so(self):
        d = self.workdir()
        os.mkdir(os.path.join(d, "high_score.txt"))
        game = self.start(d)
        self.at_title(game)
        self.assertEqual(game.read("g_game.highScore"), 0)
        self.finish_game(game, 40)
        self.assertIn(SAVE_FAILED, game.output())
        self.assertIn("torvalune: ハイスコアを保存できません: high_score.txt: ", game.output())
        self.assertTrue(os.path.isdir(os.path.join(d, "high_score.txt")))
        self.assertEqual(sorted(os.listdir(d)), ["data", "high_score.txt"])
        self.assertEqual(game.read("g_game.highScore"), 40)
        self.still_running(game)

    def test_a_temporary_file_left_by_a_broken_save_is_ignored(self):
        d = self.workdir()
        with open(os.path.join(d, "high_score.txt"), "w") as f:
            f.write("100")
        with open(os.path.join(d, "high_score.txt.tmp"), "wb") as f:
            f.write(b"\xff\xfe9999 garbage")
        game = self.start(d)
        self.at_title(game)
        self.assertEqual(game.read("g_game.highScore"), 100)


# Special files in the place of each file the game opens, planted before it
# starts. Links lead outside the working directory, where nothing may change.
SPECIAL_KINDS = ["FIFO", "link to /dev/zero", "directory", "dangling link", "huge sparse file",
                 "read-only file"]


def plant(kind, path, outside, content=b""):
    if kind == "FIFO":
        os.mkfifo(path)
    elif kind == "link to /dev/zero":
        os.symlink("/dev/zero", path)
    elif kind == "directory":
        os.mkdir(path)
    elif kind == "dangling link":
        os.symlink(os.path.join(outside, "nowhere"), path)
    elif kind == "huge sparse file":
        with open(path, "wb") as f:
            f.truncate(8 << 30)
    elif kind == "read-only file":
        with open(path, "wb") as f:
            f.write(content)
        os.chmod(path, 0o444)
    elif kind == "tune of no length":
        with open(path, "wb") as f:
            f.write(b"MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\4\0\377\57\0")
    else:
        raise ValueError(kind)


class SpecialFileTest(FaultTest):
    def setUp(self):
        super().setUp()
        self.outside = os.path.join(self.root, "outside")
        os.mkdir(self.outside)
        with open(os.path.join(self.outside, "precious"), "w") as f:
            f.write("keep me")
        self.before = self.snapshot()

    def snapshot(self):
        found = {}
        for name in sorted(os.listdir(self.outside)):
            p = os.path.join(self.outside, name)
            st = os.lstat(p)
            with open(p, "rb") as f:
                found[name] = (st.st_mode, f.read())
        return found

    def outside_unchanged(self):
        self.assertEqual(self.snapshot(), self.before, "something outside the working directory changed")

    def said(self, game, path):
        """A failure line naming the path."""
        e2e.wait_for(lambda: re.search(rf"^torvalune: [^\n]*: {re.escape(path)}: ", game.output(), re.M),
                     what=f"a line naming {path}")


class SpecialSoundFileTest(SpecialFileTest):
    def test_a_special_file_as_a_sound_file_is_refused_and_the_game_plays_on(self):
        for name in ("torvalune.mid", "open13.wav"):
            kinds = SPECIAL_KINDS + (["tune of no length"] if name.endswith(".mid") else [])
            for kind in kinds:
                with self.subTest(file=name, kind=kind):
                    d = self.workdir(data="copy")
                    path = os.path.join(d, "data", name)
                    with open(path, "rb") as f:
                        content = f.read()
                    os.remove(path)
                    plant(kind, path, self.outside, content)
                    game = self.start(d)
                    refused = kind != "read-only file"
                    self.assertEqual(self.dismiss_boxes(game, first_wait=5.0 if refused else 2.0),
                                     1 if refused else 0)
                    if refused:
                        self.said(game, os.path.join(os.path.realpath(d), "data", name))
                    # The main tune starts with play; the game must tick on past
                    # it (a tune of no length froze it 11 ticks in) and quit on Esc.
                    self.to_play(game)
                    time.sleep(0.5)
                    self.still_running(game)
                    self.display.hold("Escape", 0.2)
                    self.assertEqual(game.exit_code(timeout=15), 0)
                    self.outside_unchanged()


class SpecialHighScoreFileTest(SpecialFileTest):
    def test_a_special_file_as_the_high_score_neither_hangs_nor_is_written_through(self):
        # kind: (the high score read at the title, whether a save replaces the file)
        cases = {"FIFO": (0, False), "link to /dev/zero": (0, False), "directory": (0, False),
                 "dangling link": (0, False), "huge sparse file": (0, True),
                 "read-only file": (100, False), "planted .tmp link": (100, True)}
        for kind, (loads, saves) in cases.items():
            with self.subTest(kind=kind):
                d = self.workdir()
                path = os.path.join(d, "high_score.txt")
                if kind == "planted .tmp link":
                    with open(path, "w") as f:
                        f.write("100")
                    os.symlink(os.path.join(self.outside, "precious"), path + ".tmp")
                else:
                    plant(kind, path, self.outside, b"100")
                before = os.lstat(path)
                game = self.start(d)
                self.at_title(game)
                self.assertEqual(game.read("g_game.highScore"), loads)
                self.finish_game(game, 500)
                if saves:
                    e2e.wait_for(lambda: open(path).read() == "500", what="the saved score")
                else:
                    e2e.wait_for(lambda: SAVE_FAILED in game.output(), what="the message line")
                    self.said(game, "high_score.txt")
                    after = os.lstat(path)
                    self.assertEqual((after.st_ino, after.st_mode), (before.st_ino, before.st_mode))
                self.assertEqual(game.read("g_game.highScore"), 500)
                self.still_running(game)
                game.stop()
                self.outside_unchanged()


class SpecialSheetFileTest(SpecialFileTest):
    def test_a_special_file_as_the_sheet_ends_start_up_at_once_saying_why(self):
        with open(ARGS.sheet, "rb") as f:
            sheet = f.read()
        for kind in SPECIAL_KINDS:
            with self.subTest(kind=kind):
                d = self.workdir()
                plant(kind, os.path.join(d, "GAMEBMP"), self.outside, sheet)
                game = self.start(d, program=ARGS.nosheet)
                if kind == "read-only file":
                    self.at_title(game)
                    game.stop()
                else:
                    self.assertEqual(game.exit_code(timeout=20), 1)  # a failed start-up
                    self.said(game, "GAMEBMP")
                self.outside_unchanged()


class SaveFaultTest(FaultTest):
    def read_only(self, d):
        """A launcher that shows the game its working directory read-only:
        a read-only bind mount where we may mount (root), else permissions."""
        if os.geteuid() == 0:
            probe = subprocess.run(["unshare", "-m", "true"], capture_output=True)
            if probe.returncode != 0:
                self.skipTest("root without mount namespaces: no way to make a directory read-only")
            return ["unshare", "-m", "sh", "-c",
                    f"mount --bind '{d}' '{d}' && mount -o remount,bind,ro '{d}' '{d}' "
                    f"&& cd '{d}' && exec \"$0\""]
        os.chmod(d, 0o555)
        self.addCleanup(os.chmod, d, 0o755)
        return []

    def test_a_read_only_directory_at_game_over_keeps_the_old_file_and_the_game_goes_on(self):
        d = self.workdir()
        with open(os.path.join(d, "high_score.txt"), "w") as f:
            f.write("100")
        game = self.start(d, wrapper=self.read_only(d))
        self.finish_game(game, 500)
        e2e.wait_for(lambda: SAVE_FAILED in game.output(), what="the message line")
        with open(os.path.join(d, "high_score.txt")) as f:
            self.assertEqual(f.read(), "100")
        self.assertEqual(sorted(os.listdir(d)), ["data", "high_score.txt"])
        self.assertEqual(game.read("g_game.highScore"), 500)
        # Start leaves the game-over screen once it has shown for 50 ticks.
        # (Each look through gdb stops the game for a moment: look seldom.)
        e2e.wait_for(lambda: game.read("g_scene.timer") > 60, step=0.5, what="50 ticks of game over")
        self.display.hold("Return", 0.2)
        e2e.wait_for(lambda: game.read("g_scene.scene") == SCENE_TITLE, step=0.5,
                     what="the title again")
        self.still_running(game)

    def test_killed_between_writing_and_renaming_the_old_score_survives(self):
        d = self.workdir()
        with open(os.path.join(d, "high_score.txt"), "w") as f:
            f.write("100")
        game = self.start(d)
        self.to_play(game)
        # Stopped on the way into the rename that would put the new file in
        # place, and killed there.
        # The last ticks may still score (a ring meeting the player), so the
        # score to expect is the one the game holds at the rename.
        stopped = subprocess.run(
            ["gdb", "-nx", "-batch", "-p", str(game.proc.pid),
             "-ex", "set var g_game.score = 900", "-ex", "set var g_game.lives = 1",
             "-ex", "set var g_game.timeLeft = 1",
             "-ex", "break renameat if $_streq((char*)$rcx, \"high_score.txt\")",
             "-ex", "continue", "-ex", "print g_game.highScore", "-ex", "kill"],
            capture_output=True, text=True, timeout=120)
        game.proc.wait(timeout=10)
        saved = re.findall(r"^\$\d+ = (\d+)$", stopped.stdout, re.M)
        self.assertEqual(len(saved), 1, stopped.stdout[-500:])
        self.assertGreaterEqual(int(saved[0]), 900)
        with open(os.path.join(d, "high_score.txt")) as f:
            self.assertEqual(f.read(), "100")
        left = [n for n in os.listdir(d) if n.startswith("high_score.txt.")]
        self.assertEqual(len(left), 1, os.listdir(d))
        with open(os.path.join(d, left[0])) as f:
            self.assertEqual(f.read(), saved[0], "the kill came before the write")
        again = self.start(d)
        self.at_title(again)
        self.assertEqual(again.read("g_game.highScore"), 100)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--nosheet", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--sheet", required=True)
    ARGS, rest = parser.parse_known_args()
    for name in ("game", "nosheet", "data", "sheet"):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    e2e.ARGS = ARGS
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

"""A headless Wayland desktop for end-to-end tests: sway with its headless
backend and software rendering, screenshots with grim, keys with wtype, the
pointer through sway's own seat commands; or weston's headless backend, to
look at only.

sway refuses to run as root, so under root the session and every client it
starts run as an ordinary user made for the tests ("torvalune-wl"); files
the user must read are staged in a directory of its own (see Stage), since
a build tree may lie under a directory only root can enter. Every process
started here is ended by its process id.

    with Sway(1280, 1024) as sway:
        game = sway.popen([program], cwd=workdir, env=dict(sway.env, ...))
        sway.key("F11")
        sway.screenshot("shot.png", sway.window(game.pid))
"""

import fcntl
import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

USER = "torvalune-wl"


def wait_for(predicate, timeout=10.0, step=0.1, what="condition"):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(step)


def stop_process(proc, grace=5.0):
    if proc is None or proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def test_user():
    """(uid, gid) the session runs as: an ordinary user made once for the
    tests when running as root, else the caller."""
    if os.geteuid() != 0:
        return os.getuid(), os.getgid()
    # Several suites may start at once: one makes the user, the others wait.
    with open(os.path.join(tempfile.gettempdir(), "torvalune-wl-user.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            entry = pwd.getpwnam(USER)
        except KeyError:
            done = subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir",
                                   "/nonexistent", "--shell", "/usr/sbin/nologin", USER],
                                  capture_output=True, text=True)
            # 9: made meanwhile by someone who did not take the lock.
            if done.returncode not in (0, 9):
                raise RuntimeError(f"useradd {USER}: {done.stderr.strip()}")
            entry = pwd.getpwnam(USER)
    return entry.pw_uid, entry.pw_gid


def user_dir(prefix, parent=None):
    """A new directory the session's user owns (0700)."""
    path = tempfile.mkdtemp(prefix=prefix, dir=parent)
    uid, gid = test_user()
    os.chown(path, uid, gid)
    return path


class Stage:
    """Copies of files the session's user must read, in a directory it can
    enter whatever the build tree's permissions. `path(name)` gives a copy."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="torvalune-wl-stage-")
        os.chmod(self.root, 0o755)

    def add(self, source, name=None):
        """Copies a file or a directory tree (as name, else its base name)."""
        target = os.path.join(self.root, name or os.path.basename(source.rstrip("/")))
        os.makedirs(os.path.dirname(target), mode=0o755, exist_ok=True)
        if os.path.isdir(source):
            shutil.copytree(source, target, symlinks=False)
        else:
            shutil.copy2(source, target)
        for top, dirs, files in os.walk(target) if os.path.isdir(target) else ():
            os.chmod(top, 0o755)
            for f in files:
                os.chmod(os.path.join(top, f), 0o644)
        if os.path.isfile(target):
            os.chmod(target, 0o755 if os.access(source, os.X_OK) else 0o644)
        return target

    def close(self):
        shutil.rmtree(self.root, True)


class Session:
    """A compositor's session: processes of its user, in its environment.
    A subclass starts the compositor as self.proc, logging to self.log, in
    self.runtime; self.keeper is a client kept for the session's length."""
    keeper = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if getattr(self, "keyboard", None):
            self.keyboard.close()
        stop_process(self.keeper)
        stop_process(self.proc)
        self.log.close()
        shutil.rmtree(self.runtime, True)

    def popen(self, cmd, **kw):
        """A process of the session's user (by default in its environment,
        and in its runtime directory: the caller's may be closed to it)."""
        kw.setdefault("env", getattr(self, "env", None))
        kw.setdefault("cwd", self.runtime)
        if os.geteuid() == 0:
            kw.update(user=self.uid, group=self.gid, extra_groups=[])
        return subprocess.Popen(cmd, **kw)

    def run(self, *cmd, check=True, timeout=30, **kw):
        proc = self.popen(list(cmd), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          **kw)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            stop_process(proc)
            raise
        if check and proc.returncode != 0:
            raise AssertionError(f"{' '.join(cmd)} failed: {err.strip()}")
        return out


class Sway(Session):
    """sway on its headless backend with one output of width x height pixels
    at the given scale, windows floating at their own size, no borders."""

    def __init__(self, width=1280, height=1024, scale=1, layout="us", refresh=None, keys=None):
        """keys: the path of torvalune-wayland-keys (tests/wayland/), a
        keyboard with the layout's real keymap that presses keys by place;
        without it keys come from wtype alone."""
        self.uid, self.gid = test_user()
        self.layout_size = (int(width / scale), int(height / scale))
        self.runtime = user_dir("torvalune-wl-run-")
        self.scratch = user_dir("scratch-", self.runtime)
        mode = f"{width}x{height}" + (f"@{refresh}Hz" if refresh else "")
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            f.write(f"""xwayland disable
output HEADLESS-1 mode {mode} position 0 0 scale {scale}
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
for_window [title=".*"] floating enable
focus_follows_mouse no
""")
        os.chown(config, self.uid, self.gid)
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
                "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8"}
        self.log = open(os.path.join(self.runtime, "sway.log"), "w")
        self.proc = self.popen(["sway", "-c", config], env=dict(
            base, WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1"),
            stdout=self.log, stderr=subprocess.STDOUT)
        self.keeper = None
        try:
            def sockets():
                if self.proc.poll() is not None:
                    raise RuntimeError(f"sway ended: {self.sway_log()[-2000:]}")
                names = os.listdir(self.runtime)
                display = [n for n in names if n.startswith("wayland-") and "." not in n]
                ipc = [n for n in names if n.startswith("sway-ipc.")]
                return display and ipc and (display[0], ipc[0])
            display, ipc = wait_for(sockets, 20, what="sway's sockets")
            # Clients: Wayland only (an X display set beside it, as a
            # Wayland session has, must not be taken).
            self.env = dict(os.environ, **base, WAYLAND_DISPLAY=display,
                            SWAYSOCK=os.path.join(self.runtime, ipc))
            self.env.pop("DISPLAY", None)
            wait_for(lambda: self.run("swaymsg", "-t", "get_outputs", check=False), 10,
                     what="sway's outputs")
            # A seat without a keyboard tells its windows they lost the
            # focus, and each wtype brings a keyboard and takes it away
            # again: one that stays, so the focus does too.
            if keys:
                self.keyboard = self.keyboard_of(keys, layout)
                self.keeper = self.keyboard.proc
            else:
                self.keyboard = None
                self.keeper = self.popen(["wtype", "-s", "86400000"], env=self.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(0.3)
        except BaseException:
            self.close()
            raise

    def sway_log(self):
        with open(self.log.name) as f:
            return f.read()

    def swaymsg(self, *args):
        return json.loads(self.run("swaymsg", "-r", *args))

    def command(self, text):
        """A sway command; fails when sway refuses it."""
        for reply in self.swaymsg(text):
            if not reply.get("success"):
                raise AssertionError(f"sway: {text}: {reply}")

    def windows(self, pid=None):
        """Every window (tree node with an app), optionally of one process."""
        found = []

        def walk(node):
            if node.get("pid") and (pid is None or node["pid"] == pid):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.swaymsg("-t", "get_tree"))
        return found

    def window(self, pid, title=None, timeout=15):
        """(x, y, width, height) of the process's window (with that title)."""
        def rect():
            for w in self.windows(pid):
                if title is None or w.get("name") == title:
                    r = w["rect"]
                    return r["x"], r["y"], r["width"], r["height"]
            return None
        return wait_for(rect, timeout, what=f"a window of {pid} titled {title!r}")

    def titles(self, pid=None):
        return [w.get("name") for w in self.windows(pid)]

    def focused(self):
        """The title of the window with the focus (None without one)."""
        for w in self.windows():
            if w.get("focused"):
                return w.get("name")
        return None

    def screenshot(self, path, rect=None):
        """grim's picture of the output, or of rect (x, y, width, height)."""
        shot = os.path.join(self.scratch, "shot.png")
        cmd = ["grim", "-t", "png", "-l", "0"]
        if rect:
            x, y, w, h = rect
            cmd += ["-g", f"{x},{y} {w}x{h}"]
        self.run(*cmd, shot)
        shutil.copyfile(shot, path)
        return path

    def keyboard_of(self, program, layout):
        """Another keyboard with the keymap of an XKB layout ("ru", "ru,us")."""
        return Keyboard(self, program, layout)

    # wtype's virtual keyboard goes with its process: the pauses keep it
    # until the compositor has passed the keys on.
    PAUSE_MS = 60

    def wtype(self, *args):
        self.run("wtype", "-s", str(self.PAUSE_MS), *args, "-s", str(self.PAUSE_MS))

    def key(self, *keys):
        """The keys pressed and let go in turn, with modifiers before a "+"
        ("alt+s", "F11"): by the session's keyboard where it has the key
        (wtype's keymap holds only the symbols it types, and GTK's mnemonics
        need a real one), else by wtype."""
        if self.keyboard and all(self.keyboard.knows(k) for k in keys):
            for k in keys:
                self.keyboard.key(k)
            return
        args = []
        for k in keys:
            *mods, name = k.split("+")
            if args:
                args += ["-s", str(3 * self.PAUSE_MS)]
            for m in mods:
                args += ["-M", m, "-s", str(self.PAUSE_MS)]
            args += ["-k", name]
            for m in reversed(mods):
                args += ["-s", str(self.PAUSE_MS), "-m", m]
        self.wtype(*args)

    def hold(self, key, seconds=0.2):
        if self.keyboard and self.keyboard.knows(key):
            self.keyboard.hold(key, seconds)
        else:
            self.wtype("-P", key, "-s", str(int(seconds * 1000)), "-p", key)

    def pointer(self, x, y):
        """The pointer to (x, y) of the layout. The headless seat has no
        pointer of its own, so without the session's keyboard tool (which
        brings one) the windows hear of no move."""
        if self.keyboard:
            self.keyboard.send("move {} {} {} {}".format(x, y, *self.layout_size))
        else:
            self.command(f"seat seat0 cursor set {x} {y}")

    def click(self, x, y):
        """The left button pressed and let go at (x, y) (needs the session's
        keyboard tool, which brings the pointer)."""
        self.pointer(x, y)
        time.sleep(0.1)
        self.keyboard.send("click")

    def resize(self, pid, width, height):
        """The process's window's content to width x height pixels."""
        self.command(f"[pid={pid}] resize set width {width} px height {height} px")


class Weston(Session):
    """weston on its headless backend with pixman and its desktop shell, one
    output of width x height pixels. It has no virtual keyboard or pointer
    and no seat at all: nothing can be pressed. Screenshots come from its
    screenshooter, which --debug opens to any client."""

    SOCKET = "wayland-weston"

    def __init__(self, width=1280, height=1024):
        self.uid, self.gid = test_user()
        self.runtime = user_dir("torvalune-weston-run-")
        self.scratch = user_dir("scratch-", self.runtime)
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
                "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8"}
        self.log = open(os.path.join(self.runtime, "weston.log"), "w")
        self.proc = self.popen(["weston", "--backend=headless-backend.so", f"--width={width}",
                                f"--height={height}", "--use-pixman", "--debug", "--no-config",
                                f"--socket={self.SOCKET}", "--idle-time=0"],
                               env=base, stdout=self.log, stderr=subprocess.STDOUT)
        try:
            def up():
                if self.proc.poll() is not None:
                    with open(self.log.name) as f:
                        raise RuntimeError(f"weston ended: {f.read()[-2000:]}")
                return os.path.exists(os.path.join(self.runtime, self.SOCKET))
            wait_for(up, 20, what="weston's socket")
            self.env = dict(os.environ, **base, WAYLAND_DISPLAY=self.SOCKET)
            self.env.pop("DISPLAY", None)
        except BaseException:
            self.close()
            raise

    def screenshot(self, path):
        """The whole output (weston-screenshooter writes it, named by the
        time, into its working directory)."""
        for name in os.listdir(self.scratch):
            os.remove(os.path.join(self.scratch, name))
        self.run("weston-screenshooter", cwd=self.scratch)
        shots = [n for n in os.listdir(self.scratch) if n.endswith(".png")]
        if len(shots) != 1:
            raise AssertionError(f"weston-screenshooter left {shots}")
        shutil.copyfile(os.path.join(self.scratch, shots[0]), path)
        return path


# Evdev codes of the keys by their place on a US board.
EVDEV = {"Escape": 1, "minus": 12, "equal": 13, "BackSpace": 14, "Tab": 15, "Return": 28,
         "ctrl": 29, "space": 57, "shift": 42, "alt": 56, "F11": 87, "F12": 88, "Pause": 119,
         "Up": 103, "Left": 105, "Right": 106, "Down": 108, "KP_Enter": 96, "super": 125,
         "comma": 51, "Home": 102, "End": 107, "Page_Up": 104, "Page_Down": 109}
EVDEV.update({f"F{n}": 58 + n for n in range(1, 11)})
EVDEV.update({str(n % 10): 1 + n for n in range(1, 11)})
for row, first in (("qwertyuiop", 16), ("asdfghjkl", 30), ("zxcvbnm", 44)):
    EVDEV.update({c: first + i for i, c in enumerate(row)})


class Keyboard:
    """A virtual keyboard of the session with a layout's real keymap
    (torvalune-wayland-keys), pressing keys by their evdev codes."""

    def __init__(self, session, program, layout):
        self.proc = session.popen([program, layout], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError(f"no keyboard: {self.proc.stderr.read().strip()}")
        # The compositor takes the keymap before the first key.
        time.sleep(0.2)

    def send(self, *lines):
        for line in lines:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
            time.sleep(0.03)

    @staticmethod
    def code(name):
        return name if isinstance(name, int) else EVDEV[name]

    def knows(self, key):
        return all(part in EVDEV for part in key.split("+"))

    def key(self, key):
        """Pressed and let go at once (modifiers held around it): a tap
        inside one tick. key: a name of EVDEV with modifiers before "+",
        or an evdev code."""
        *mods, name = key.split("+") if isinstance(key, str) else [key]
        self.send(*[f"down {self.code(m)}" for m in mods], f"tap {self.code(name)}",
                  *[f"up {self.code(m)}" for m in reversed(mods)])

    def hold(self, key, seconds):
        self.send(f"down {self.code(key)}")
        time.sleep(seconds)
        self.send(f"up {self.code(key)}")

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                stop_process(self.proc)
        for pipe in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                pipe.close()
            except OSError:
                pass  # its input, gone with it

#!/usr/bin/env python3
"""Fails when a file of the portable core includes what it must not.

The core's folders stand on one another in floors; a file may include its
own folder and the floors below it, never one above nor a neighbour on its
own floor. Of headers in angle brackets it may include the C++ standard
library and the compiler's vector intrinsics only: no window, sound or
input library (GTK, GLib, SDL, FluidSynth), no Emscripten, no POSIX system
header. Nor any file of a platform's folder.

    check_core_includes.py [ROOT]     checks the tree at ROOT (default: here)
    check_core_includes.py --self-test
"""
import pathlib
import re
import sys
import tempfile

# Floor of each core folder, and of what the core may stand on.
FLOORS = {
    "platform": 0,  # the seams: headers only
    "resources": 0,  # the data carried in the program
    "video": 1,
    "audio": 1,
    "input": 1,
    "world": 2,  # the records, the generator, the state hash
    "board": 3,
    "actors": 4,
    "game": 5,  # the scene machine, round set-up, the screen
}
CORE = ("video", "audio", "input", "world", "board", "actors", "game")
PLATFORMS = ("desktop", "headless", "web", "posix")
# The one arrow up the rules need: a cell's timer running out spawns an
# effect.
ALLOWED_UP = {("board/cells.cpp", "actors/actors.h")}

STANDARD = set("""
algorithm any array atomic barrier bit bitset charconv chrono compare complex
concepts condition_variable coroutine deque exception execution expected
filesystem format forward_list fstream functional future initializer_list
iomanip ios iosfwd iostream istream iterator latch limits list locale map
memory memory_resource mutex new numbers numeric optional ostream queue random
ranges ratio regex scoped_allocator semaphore set shared_mutex source_location
span sstream stack stdexcept stop_token streambuf string string_view syncstream
system_error thread tuple type_traits typeindex typeinfo unordered_map
unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
cwctype
""".split())
INTRINSICS = re.compile(r"^(\w*intrin\.h|arm_neon\.h)$")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def problems(root):
    found = []
    for folder in CORE:
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            name = path.relative_to(root).as_posix()
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, header = m.groups()
                where = f"{name}:{number}: {kind}{header}{'>' if kind == '<' else kind}"
                if kind == "<":
                    if header not in STANDARD and not INTRINSICS.match(header):
                        found.append(f"{where}: not the C++ standard library")
                    continue
                top = header.split("/", 1)[0]
                if top in PLATFORMS:
                    found.append(f"{where}: a platform's folder")
                elif top not in FLOORS:
                    found.append(f"{where}: outside the core and its seams")
                elif top != folder and FLOORS[top] >= FLOORS[folder] and (
                        name, header) not in ALLOWED_UP:
                    side = "beside" if FLOORS[top] == FLOORS[folder] else "above"
                    found.append(f"{where}: {top}/ is {side} {folder}/")
    return found


def self_test():
    # Each line a core file might hold, and whether the check must refuse it.
    cases = [
        ("game/a.cpp", "#include <SDL.h>", True),
        ("game/a.cpp", "#include <SDL2/SDL_mixer.h>", True),
        ("audio/a.cpp", "#include <fluidsynth.h>", True),
        ("video/a.cpp", "#include <gtk/gtk.h>", True),
        ("input/a.cpp", "#include <glib.h>", True),
        ("game/a.cpp", "#include <emscripten.h>", True),
        ("game/a.cpp", "#include <unistd.h>", True),
        ("world/a.cpp", "#include <fcntl.h>", True),
        ("game/a.cpp", "#  include <sys/stat.h>", True),
        ("audio/a.cpp", '#include "desktop/playback_sdlmixer.h"', True),
        ("game/a.cpp", '#include "headless/system_headless.h"', True),
        ("video/a.cpp", '#include "posix/file_read.h"', True),
        ("game/a.cpp", '#include "web/web.h"', True),
        ("game/a.cpp", '#include "tools/replay/replay_output.h"', True),
        ("board/a.cpp", '#include "game/game.h"', True),
        ("world/a.cpp", '#include "board/board.h"', True),
        ("video/a.cpp", '#include "audio/sound.h"', True),
        ("board/rules.cpp", '#include "actors/actors.h"', True),
        ("board/cells.cpp", '#include "actors/actors.h"', False),
        ("game/a.cpp", '#include "platform/storage.h"', False),
        ("actors/a.cpp", '#include "world/world.h"', False),
        ("game/a.cpp", '#include "input/buttons.h"', False),
        ("video/a.cpp", '#include "resources/resources.h"', False),
        ("video/a.cpp", "#include <immintrin.h>", False),
        ("game/a.cpp", "#include <cstdint>", False),
    ]
    failed = 0
    for name, line, refused in cases:
        with tempfile.TemporaryDirectory() as tmp:
            path = pathlib.Path(tmp) / name
            path.parent.mkdir(parents=True)
            path.write_text(line + "\n")
            if bool(problems(pathlib.Path(tmp))) != refused:
                print(f"self-test: {name}: {line}: {'missed' if refused else 'refused'}")
                failed += 1
    if failed:
        return 1
    print(f"core includes: the check tells all {len(cases)} cases apart")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = pathlib.Path(argv[1] if len(argv) > 1 else ".")
    found = problems(root)
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print("check_core_includes: the core reaches out only through platform/ "
              "and stands only on the floors below it (HACKING.md)", file=sys.stderr)
        return 1
    print("core includes: only the standard library, the seams and the floors below")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

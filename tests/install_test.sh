#!/usr/bin/env bash
# The installed game, as a user meets it.
#   install_test.sh prefix BUILD   install into a scratch prefix as a user
#                                  who is not root, and play from elsewhere
#   install_test.sh deb BUILD      build the Debian packages from a clean copy
#                                  of the source, check them with lintian and
#                                  hardening-check, install it with apt-get
#                                  (root only), play a game, run its
#                                  autopkgtest and remove it
# The install layout comes from the environment that tests/install.cmake sets
# (TORVALUNE_BINDIR, ..._PROGRAMDIR, ..._GAMEDATADIR, ..._DATADIR,
# ..._MANDIR, ..._APPSTREAM_ID).
set -euo pipefail
mode=$1
build=$2
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb xdotool xprop setpriv import; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d /tmp/torvalune-install.XXXXXX)
chmod 755 "$work"
pids=()
cleanup_steps=()
cleanup() {
    local p s
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    for s in "${cleanup_steps[@]}"; do eval "$s" || true; done
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# Ended by a signal (ctest's time-out), the cleanup still runs.
trap 'exit 143' TERM HUP
trap 'exit 130' INT

# Everything the player does runs as a user who is not root.
if [ "$(id -u)" = 0 ]; then
    uid=$(getent passwd nobody | cut -d: -f3)
    gid=$(getent passwd nobody | cut -d: -f4)
    [ -n "$uid" ] || skip "no user 'nobody' to run as"
    as_user() {
        if [ "$1" = exec_server ]; then
            shift
            exec setpriv --reuid="$uid" --regid="$gid" --clear-groups -- "$@"
        fi
        setpriv --reuid="$uid" --regid="$gid" --clear-groups -- "$@"
    }
    owned() { chown "$uid:$gid" "$@"; }
else
    as_user() {
        if [ "$1" = exec_server ]; then
            shift
            exec "$@"
        fi
        "$@"
    }
    owned() { :; }
fi
user_dirs() { mkdir -p "$@"; owned "$@"; }

# The user's environment: a home of their own, nothing inherited. No sound
# device here, so SDL's silent driver; no accessibility bus.
home="$work/home dir"
start="$work/start here"
user_dirs "$home" "$start"
display=""
user_env() {
    as_user env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
        DISPLAY=":$display" SDL_AUDIODRIVER=dummy NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory "$@"
}
x() { user_env xdotool "$@"; }

start_display() {
    local fd_file="$work/display"
    # The subshell execs the server, so $! is the server's own process id
    # and the cleanup ends it rather than a shell waiting for it.
    (as_user exec_server Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24) 3>"$fd_file" \
        >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    local i
    for i in $(seq 100); do
        display=$(cat "$fd_file" 2>/dev/null || true)
        [ -n "$display" ] && return 0
        sleep 0.1
    done
    fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

# The game's visible main window (only one game runs at a time here), up to
# 20 s; sets game_win and game_pid (the window's own process).
find_game() {
    local i
    game_win=""
    game_pid=""
    for i in $(seq 200); do
        game_win=$(x search --onlyvisible --name '^torvalune$' 2>/dev/null | head -n 1 || true)
        [ -n "$game_win" ] && game_pid=$(x getwindowpid "$game_win" 2>/dev/null || true)
        if [ -n "$game_pid" ]; then
            pids+=("$game_pid")
            return 0
        fi
        [ -z "${1:-}" ] || kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Checked once the window is up: the sound files load right after it opens,
# and a missing one shows a message box captioned Error.
no_message_box() {
    sleep 1
    if x search --onlyvisible --name '^Error$' >/dev/null 2>&1; then
        fail "the game showed a message box; it said: $(cat "$game_log")"
    fi
    if grep -q soundfont "$game_log"; then fail "the music has no soundfont: $(cat "$game_log")"; fi
}

# Starts "$@" (the launcher) from the unrelated directory.
game_log=""
launch() {
    game_log="$work/game.$RANDOM.log"
    (cd "$start" && "$@") >"$game_log" 2>&1 &
    launch_pid=$!
    pids+=("$launch_pid")
    find_game "$launch_pid" || fail "no game window appeared; the game said: $(cat "$game_log")"
    no_message_box
}

press() {
    x windowfocus --sync "$game_win"
    # Held across a few ticks, so the game's sampling sees it.
    x keydown "$1"
    sleep 0.2
    x keyup "$1"
}

# Esc closes the game in order, with status 0.
quit_game() {
    press Escape
    local rc=0
    wait "$launch_pid" || rc=$?
    [ "$rc" = 0 ] || fail "the game ended with status $rc: $(cat "$game_log")"
}

# The HUD's high-score digits (the picture's top right, below the menu bar)
# as raw pixels.
hud_high_score() {
    user_env import -window "$game_win" -crop 80x16+560+25 +repage rgb:-
}

expect_cwd() {
    local cwd
    cwd=$(readlink "/proc/$game_pid/cwd")
    [ "$cwd" = "$1" ] || fail "the game runs in '$cwd', not in '$1'"
}

expect_link() {
    local target
    target=$(readlink "$1") || fail "$1 is not a link"
    [ "$target" = "$2" ] || fail "$1 points at '$target', not at '$2'"
}

# After a game the data directory $1 holds the link, the high score and
# the game's recording, nothing else.
expect_user_files() {
    [ "$(cd "$1" && ls -A | sort | tr '\n' ' ')" = "data high_score.txt recordings " ] ||
        fail "the data directory holds: $(ls -A "$1" | tr '\n' ' ')"
    [ -n "$(ls -A "$1/recordings")" ] || fail "the game kept no recording"
}

# All files under a tree with their sizes and times: any write shows.
listing() { (cd "$1" && find . -printf '%p %s %T@ %l\n' | sort); }

check_install_tree() {
    local p=$1 f size
    [ -x "$p/$TORVALUNE_BINDIR/torvalune" ] || fail "no launcher in $TORVALUNE_BINDIR"
    [ -x "$p/$TORVALUNE_BINDIR/torvalune-replay" ] || fail "no replay tool in $TORVALUNE_BINDIR"
    [ -x "$p/$TORVALUNE_PROGRAMDIR/torvalune" ] || fail "no program in $TORVALUNE_PROGRAMDIR"
    [ "$(find "$p/$TORVALUNE_GAMEDATADIR/data" -name '*.wav' | wc -l)" = 14 ] ||
        fail "the install does not hold the 14 sound effects"
    [ "$(find "$p/$TORVALUNE_GAMEDATADIR/data" -name '*.mid' | wc -l)" = 2 ] ||
        fail "the install does not hold the 2 tunes"
    for size in 16 32 48 64 128 256; do
        f="$p/$TORVALUNE_DATADIR/icons/hicolor/${size}x${size}/apps/torvalune.png"
        file "$f" | grep -q "PNG image data, $size x $size" || fail "icon $f is not $size x $size"
    done
    local desktop="$p/$TORVALUNE_DATADIR/applications/torvalune.desktop"
    grep -qx 'Categories=Game;LogicGame;' "$desktop" || fail "desktop entry categories"
    grep -qx 'Icon=torvalune' "$desktop" || fail "desktop entry icon"
    grep -q '^Name\[ja\]=.' "$desktop" || fail "desktop entry has no Japanese name"
    desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
    file "$p/$TORVALUNE_GAMEDATADIR/screenshots/play.png" | grep -q 'PNG image data' ||
        fail "the install does not hold the screenshot"
    appstreamcli validate --no-net \
        "$p/$TORVALUNE_DATADIR/metainfo/$TORVALUNE_APPSTREAM_ID.metainfo.xml" ||
        fail "appstreamcli validate"
    local page man
    for page in torvalune torvalune-replay; do
        man="$p/$TORVALUNE_MANDIR/man6/$page.6"
        [ -f "$man" ] || man=$man.gz
        [ -f "$man" ] || fail "no man page $page.6"
        if command -v man >/dev/null; then
            local warnings
            warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
                man --warnings -E UTF-8 -l -Tutf8 -Z "$man" 2>&1 >/dev/null)
            [ -z "$warnings" ] || fail "man page warnings in $page.6: $warnings"
        fi
    done
    # The installed replay tool plays the golden game to its hashes.
    "$p/$TORVALUNE_BINDIR/torvalune-replay" --seed 4242 --ticks 5000 \
        --input "$TORVALUNE_SOURCE_DIR/tests/golden/mash.txt" --hashes "$work/replay.hashes" ||
        fail "the installed replay tool failed"
    awk '$1 % 500 == 0' "$work/replay.hashes" |
        cmp -s - <(head -n 10 "$TORVALUNE_SOURCE_DIR/tests/golden/mash.hashes") ||
        fail "the installed replay tool's hashes are not the golden ones"
}

# Starts a game on the title and leaves the player to the enemies until the
# game over writes the high score into the data directory $1; the HUD's
# high score at the start goes to $2.
play_to_game_over() {
    local game_dir=$1 i
    sleep 1
    press Return
    sleep 3
    hud_high_score >"$2"
    for i in $(seq 1800); do
        [ -e "$game_dir/high_score.txt" ] && break
        kill -0 "$game_pid" || fail "the game ended during play: $(cat "$game_log")"
        sleep 0.1
    done
    [ -e "$game_dir/high_score.txt" ] || fail "no game over within 3 minutes"
    grep -qxE '[0-9]+' "$game_dir/high_score.txt" ||
        fail "high_score.txt holds '$(cat "$game_dir/high_score.txt")'"
}

run_prefix() {
    command -v desktop-file-validate >/dev/null || skip "desktop-file-validate is not installed"
    command -v appstreamcli >/dev/null || skip "appstreamcli is not installed"
    command -v gio >/dev/null || skip "gio is not installed"

    # DESTDIR: everything lands below it, and the uninstall takes it all away.
    local dest="$work/dest dir"
    DESTDIR="$dest" cmake -DCMAKE_INSTALL_PREFIX=/opt/torvalune-test \
        -DCMAKE_ERROR_ON_ABSOLUTE_INSTALL_DESTINATION=ON -P "$build/cmake_install.cmake" \
        >"$work/destdir.log" 2>&1 || fail "the install with DESTDIR failed: $(cat "$work/destdir.log")"
    [ ! -e /opt/torvalune-test ] || fail "an install with DESTDIR wrote into the prefix itself"
    check_install_tree "$dest/opt/torvalune-test"
    DESTDIR="$dest" cmake -DMANIFEST="$build/install_manifest.txt" \
        -P "$TORVALUNE_SOURCE_DIR/cmake/install_uninstall.cmake" >"$work/uninstall.log"
    [ -z "$(find "$dest" ! -type d)" ] || fail "uninstall left: $(find "$dest" ! -type d)"

    # The user's own install, into a prefix with a space, a quote and a $.
    local top="$work/pre fix"
    local prefix="$top/it's \$odd"
    user_dirs "$top"
    local manifest="$build/install_manifest.txt"
    if [ "$(id -u)" = 0 ]; then
        # The install writes its manifest into the build tree, which would
        # be the user's own; here it is root's.
        touch "$manifest"
        owned "$manifest"
        cleanup_steps+=("chown 0:0 '$manifest'")
    fi
    if as_user test -r "$build/cmake_install.cmake" -a -r "$TORVALUNE_SOURCE_DIR/packaging/torvalune.sh.in"; then
        as_user env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin \
            cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
            fail "the install as a user failed: $(cat "$work/install.log")"
    else
        # A tree below a private home: root installs, the user owns the result.
        echo "note: the build tree is not readable by the test user; installing as root"
        cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
            fail "the install failed: $(cat "$work/install.log")"
        owned -R "$top"
    fi
    check_install_tree "$prefix"
    listing "$top" >"$work/before.txt"

    start_display
    local game_dir="$home/.local/share/torvalune"
    local data
    data=$(cd "$prefix/$TORVALUNE_GAMEDATADIR/data" && pwd -P)

    # A whole game: start it, let the enemies end it, and the high score is
    # written into the user's data directory.
    launch user_env "$prefix/$TORVALUNE_BINDIR/torvalune"
    expect_cwd "$game_dir"
    expect_link "$game_dir/data" "$data"
    # Docks match the window to its desktop entry (and icon) by this name.
    local wm_class
    wm_class=$(user_env xprop -id "$game_win" WM_CLASS)
    [ "$wm_class" = 'WM_CLASS(STRING) = "torvalune", "torvalune"' ] ||
        fail "the window's class is $wm_class"
    grep -qx 'StartupWMClass=torvalune' "$prefix/$TORVALUNE_DATADIR/applications/torvalune.desktop" ||
        fail "the desktop entry names another window class"
    [ "$(stat -c %a "$game_dir")" = 700 ] || fail "$game_dir is not the user's alone"
    play_to_game_over "$game_dir" "$work/hud-first.rgb"
    quit_game
    [ -z "$(ls -A "$start")" ] || fail "the game wrote into the starting directory: $(ls -A "$start")"
    listing "$top" | diff "$work/before.txt" - || fail "the game wrote into the install"
    expect_user_files "$game_dir"

    # The desktop entry's Exec, as the desktop reads it, with those odd
    # characters in the path.
    (cd "$start" && user_env gio launch "$prefix/$TORVALUNE_DATADIR/applications/torvalune.desktop") \
        >"$work/gio.log" 2>&1 || fail "gio launch: $(cat "$work/gio.log")"
    game_log="$work/gio.log"
    find_game || fail "the desktop entry started no game: $(cat "$work/gio.log")"
    no_message_box
    expect_cwd "$game_dir"
    press Escape
    for i in $(seq 100); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    ! kill -0 "$game_pid" 2>/dev/null || fail "the game did not close on Esc"

    # The install moves: the link follows it, and the sounds are found.
    local moved="$work/moved dir"
    mv "$top" "$moved"
    launch user_env "$moved/it's \$odd/$TORVALUNE_BINDIR/torvalune"
    expect_link "$game_dir/data" "$(cd "$moved/it's \$odd/$TORVALUNE_GAMEDATADIR/data" && pwd -P)"
    # This game read the high score that the first one wrote: the HUD shows
    # it where the first game showed 0.
    sleep 1
    press Return
    sleep 3
    hud_high_score >"$work/hud-second.rgb"
    ! cmp -s "$work/hud-first.rgb" "$work/hud-second.rgb" ||
        fail "the HUD does not show the high score that the last game wrote"
    quit_game

    # Started through a link of the user's own, with XDG_DATA_HOME set.
    local xdg="$work/xdg \"data\" home"
    user_dirs "$home/bin" "$xdg"
    as_user ln -s "$moved/it's \$odd/$TORVALUNE_BINDIR/torvalune" "$home/bin/torvalune"
    launch user_env XDG_DATA_HOME="$xdg" "$home/bin/torvalune"
    expect_cwd "$xdg/torvalune"
    quit_game
    [ -z "$(ls -A "$start")" ] || fail "the game wrote into the starting directory"
}

run_deb() {
    [ "$(id -u)" = 0 ] || skip "installing the package needs root"
    local tool
    for tool in apt-get dpkg-buildpackage dh lintian hardening-check autopkgtest; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    # The package lock may be held for a while (an unattended upgrade,
    # another install): wait for it rather than fail.
    apt() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }
    # This run's install is marked, so a run that was killed before its
    # removal is undone by the next; a package installed otherwise is
    # someone's own and is not touched.
    marker=/var/lib/torvalune-install-test/installed
    known() { dpkg-query -W -f='${db:Status-Abbrev}' torvalune 2>/dev/null | grep -q '^.[^n]'; }
    purge_ours() {
        if known; then apt purge torvalune >"$work/purge.log" 2>&1 || return 1; fi
        rm -f "$marker"
        rmdir "${marker%/*}" 2>/dev/null || true
    }
    if known; then
        if [ -e "$marker" ]; then
            echo "note: removing the package an earlier run of this test left installed"
            purge_ours || fail "apt-get purge of the package left by an earlier run: $(cat "$work/purge.log")"
        else
            fail "a torvalune package that this test did not install is installed here;" \
                "remove it (apt-get purge torvalune) to run the test"
        fi
    fi

    # What the play list installs to build and run, the package asks for.
    local control="$TORVALUNE_SOURCE_DIR/debian/control" want
    for want in $(grep -v '^\s*#' "$TORVALUNE_SOURCE_DIR/scripts/packages-play.txt" |
        awk 'NF && $1 != "g++" {print $1}'); do
        grep -Eq "(^|[ ,:|])$want([ ,(]|\$)" "$control" ||
            fail "debian/control names $want nowhere, which scripts/packages-play.txt installs"
    done

    # A clean copy of the source: what git tracks (and new files it does not
    # ignore), or everything but the build trees. The user builds it: the
    # package needs no root to build.
    local src="$work/src/torvalune"
    user_dirs "$work/src" "$src"
    if git -C "$TORVALUNE_SOURCE_DIR" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$TORVALUNE_SOURCE_DIR" && git ls-files -z --cached --others --exclude-standard |
            xargs -0 -r sh -c 'for f; do [ ! -e "$f" ] || printf "%s\0" "$f"; done' sh |
            tar --null -T - -cf -) | tar -xf - -C "$src"
    else
        tar -C "$TORVALUNE_SOURCE_DIR" --exclude-vcs --exclude='./build*' --exclude='./obj-*' \
            -cf - . | tar -xf - -C "$src"
    fi
    owned -R "$work/src"
    (cd "$src" && user_env DEB_BUILD_OPTIONS="parallel=$(nproc)" \
        dpkg-buildpackage -us -uc) >"$work/build.log" 2>&1 ||
        fail "dpkg-buildpackage: $(tail -n 40 "$work/build.log")"
    local deb changes
    deb=$(ls "$work"/src/torvalune_*.deb)
    changes=$(ls "$work"/src/torvalune_*.changes)

    # Not one lintian error or warning on the source or the binary packages.
    user_env lintian --fail-on error,warning "$changes" >"$work/lintian.log" 2>&1 ||
        fail "lintian: $(cat "$work/lintian.log")"

    local tree="$work/tree"
    dpkg-deb -x "$deb" "$tree"
    # The program carries every hardening feature that dpkg-buildflags asks
    # for (control-flow marks also need a C runtime built with them).
    hardening-check "$tree/usr/lib/games/torvalune/torvalune" >"$work/hardening.log" || true
    local feature
    for feature in 'Position Independent Executable' 'Stack protected' 'Fortify Source functions' \
        'Read-only relocations' 'Immediate binding'; do
        grep -q "^ $feature: yes" "$work/hardening.log" ||
            fail "the program lacks $feature: $(cat "$work/hardening.log")"
    done

    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    for want in libgtk-3-0 libsdl2-2.0-0 libsdl2-mixer-2.0-0 \
        "timgm6mb-soundfont | sf3-soundfont-gm" fonts-ipafont-gothic; do
        case $depends in *"$want"*) ;; *) fail "the package does not depend on $want: $depends" ;; esac
    done
    if dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$'; then
        fail "the package puts files outside /usr"
    fi
    # The games layout, the man page compressed, the licence in copyright.
    TORVALUNE_BINDIR=games TORVALUNE_PROGRAMDIR=lib/games/torvalune \
        TORVALUNE_GAMEDATADIR=share/games/torvalune TORVALUNE_DATADIR=share \
        TORVALUNE_MANDIR=share/man check_install_tree "$tree/usr"
    [ -f "$tree/usr/share/man/man6/torvalune.6.gz" ] || fail "the man page is not compressed"
    grep -q '^License: MIT' "$tree/usr/share/doc/torvalune/copyright" ||
        fail "the package's copyright names no MIT licence"

    mkdir -p "${marker%/*}"
    : >"$marker"
    cleanup_steps+=(purge_ours)
    (cd "${deb%/*}" && apt install --no-install-recommends "./${deb##*/}") >"$work/apt.log" 2>&1 ||
        fail "apt-get install: $(cat "$work/apt.log")"
    local installed version
    installed=$(dpkg-query -L torvalune)
    # debian/changelog and the project's version agree.
    version=$(dpkg-deb -f "$deb" Version)
    [ "$(user_env /usr/games/torvalune --version)" = "torvalune $version" ] ||
        fail "the package is version $version, the game says: $(user_env /usr/games/torvalune --version)"

    # The installed program finds its installed message catalogue: under a
    # Japanese language its own option texts change.
    local program=/usr/lib/games/torvalune/torvalune english japanese
    english=$(user_env "$program" --help | grep -e '--version')
    japanese=$(user_env LANGUAGE=ja "$program" --help | grep -e '--version')
    [ "$english" != "$japanese" ] || fail "no Japanese texts for the installed program: $japanese"

    # A whole game from the menu's command, the high score in the user's
    # data directory.
    start_display
    local game_dir="$home/.local/share/torvalune"
    launch user_env /usr/games/torvalune
    expect_cwd "$game_dir"
    expect_link "$game_dir/data" /usr/share/games/torvalune/data
    play_to_game_over "$game_dir" "$work/hud.rgb"
    quit_game
    [ -z "$(ls -A "$start")" ] || fail "the game wrote into the starting directory: $(ls -A "$start")"

    # The package's own tests (debian/tests), as Debian's CI runs them, here
    # on this machine (the null testbed) against the package just built.
    autopkgtest -B --output-dir "$work/autopkgtest" "$deb" "$src/" -- null \
        >"$work/autopkgtest.log" 2>&1 ||
        fail "autopkgtest: $(tail -n 40 "$work/autopkgtest.log")"
    grep -Eq '^game-title +PASS' "$work/autopkgtest/summary" &&
        grep -Eq '^replay-golden +PASS' "$work/autopkgtest/summary" ||
        fail "autopkgtest: $(cat "$work/autopkgtest/summary")"
    grep -E '^(the golden mash|the title):' "$work/autopkgtest.log" | sed 's/^/autopkgtest: /' || true
    sed 's/^/autopkgtest: /' "$work/autopkgtest/summary"

    # Removed, the package leaves nothing (no configuration either), and the
    # user keeps their own files.
    apt remove torvalune >"$work/remove.log" 2>&1 || fail "apt-get remove: $(cat "$work/remove.log")"
    local status
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' torvalune 2>/dev/null || true)
    case $status in '' | 'un '*) ;; *) fail "after the removal dpkg still lists torvalune: $status" ;; esac
    local path left=""
    while IFS= read -r path; do
        case $path in /usr/lib/games/torvalune* | /usr/share/games/torvalune* | /usr/share/doc/torvalune*) ;;
        *) [ -d "$path" ] && continue ;;
        esac
        [ -e "$path" ] || [ -L "$path" ] && left="$left $path"
    done <<<"$installed"
    [ -z "$left" ] || fail "the removal left:$left"
    expect_user_files "$game_dir"
}

case $mode in
prefix) run_prefix ;;
deb) run_deb ;;
*) fail "unknown mode $mode" ;;
esac
echo "ok: $mode"

#!/usr/bin/env bash
# The launcher's choice of the game's directory, with a stand-in for the
# game that tells where it was started: a directory it makes is the user's
# alone, one of the user's own is used, and a link or a directory owned by
# someone else in its place is refused with a line saying so, changing
# nothing where it leads.
#   launcher_test.sh LAUNCHER_TEMPLATE
set -euo pipefail
template=$1
work=$(mktemp -d /tmp/torvalune-launcher.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/install/data" "$work/elsewhere"
printf '#!/bin/sh\npwd -P\n' >"$work/install/game"
chmod 755 "$work/install/game"
sed -e 's|@LAUNCHER_PROGRAM@|game|' -e 's|@LAUNCHER_DATA@|data|' "$template" >"$work/install/torvalune"
chmod 755 "$work/install/torvalune"

run() { # HOME, the expected exit status, more VAR=value; output in $out
    local status=0 home=$1 want=$2
    shift 2
    out=$(env -i HOME="$home" PATH=/usr/bin:/bin "$@" "$work/install/torvalune" 2>&1) || status=$?
    [ "$status" = "$want" ] || fail "exit status $status, not $want: $out"
}

# A fresh home: the directory is made, 0700, and the game runs in it.
home=$work/fresh
mkdir "$home"
run "$home" 0
dir=$home/.local/share/torvalune
[ "$out" = "$(cd "$dir" && pwd -P)" ] || fail "the game ran in $out"
[ "$(stat -c %a "$dir")" = 700 ] || fail "made with mode $(stat -c %a "$dir")"
[ "$(readlink "$dir/data")" = "$work/install/data" ] || fail "no link to the game's data"
# Again, in the directory now there.
run "$home" 0

# A link in its place, to a directory the game would write into.
home=$work/linked
mkdir -p "$home/.local/share"
ln -s "$work/elsewhere" "$home/.local/share/torvalune"
run "$home" 1
case $out in
"torvalune: cannot use the data directory: $home/.local/share/torvalune: a symbolic link"*) ;;
*) fail "a link in the directory's place: $out" ;;
esac
[ -z "$(ls -A "$work/elsewhere")" ] || fail "something was made where the link leads"

# A file in its place.
home=$work/file
mkdir -p "$home/.local/share"
: >"$home/.local/share/torvalune"
run "$home" 1
case $out in *": not a directory") ;; *) fail "a file in the directory's place: $out" ;; esac

# Someone else's directory (only root can make one to test with).
if [ "$(id -u)" = 0 ] && other=$(getent passwd nobody | cut -d: -f3) && [ -n "$other" ]; then
    home=$work/planted
    mkdir -p "$home/.local/share/torvalune"
    chown "$other" "$home/.local/share/torvalune"
    run "$home" 1
    case $out in *": not owned by you") ;; *) fail "another user's directory: $out" ;; esac
    [ -z "$(ls -A "$home/.local/share/torvalune")" ] || fail "something was made in it"
fi
# A file where a directory above it should be: named with the launcher's
# own reason, not mkdir's "File exists".
: >"$work/a-file"
run "$work/a-file" 1
[ "$out" = "torvalune: cannot use the data directory: $work/a-file: not a directory" ] ||
    fail "HOME a file: $out"
run "$work/fresh" 1 XDG_DATA_HOME="$work/a-file"
[ "$out" = "torvalune: cannot use the data directory: $work/a-file: not a directory" ] ||
    fail "XDG_DATA_HOME a file: $out"

# A read-only file system (a private mount, where one can be made): the
# reason is given.
home=$work/read-only
mkdir "$home"
if unshare -m true 2>/dev/null; then
    status=0
    out=$(unshare -m sh -c 'mount -t tmpfs -o ro tmpfs "$1" && exec env -i HOME="$1" \
        PATH=/usr/bin:/bin "$2"' sh "$home" "$work/install/torvalune" 2>&1) || status=$?
    [ "$status" = 1 ] || fail "read-only: exit status $status: $out"
    [ "$out" = "torvalune: cannot use the data directory: $home/.local/share: Read-only file system" ] ||
        fail "read-only: $out"
fi
echo "launcher: all cases held"

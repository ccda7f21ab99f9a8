#!/usr/bin/env bash
# Installs whichever of the project's Debian packages are missing:
#   scripts/deps.sh play   what building and playing the game needs
#                          (scripts/packages-play.txt)
#   scripts/deps.sh NAME   that and scripts/packages-NAME.txt: "test" for
#                          what the test suite needs
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
name="${1:-}"
case "$name" in
  play) lists=("$here/packages-play.txt") ;;
  *[!a-z0-9-]* | '') lists=() ;;
  *) lists=("$here/packages-play.txt" "$here/packages-$name.txt") ;;
esac
if [ ${#lists[@]} -eq 0 ] || [ ! -f "${lists[-1]}" ]; then
  echo "usage: scripts/deps.sh play|test (or another scripts/packages-NAME.txt)" >&2
  exit 2
fi
mapfile -t wanted < <(grep -hv '^\s*#' "${lists[@]}" | awk 'NF {print $1}')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "scripts/deps.sh: installing needs root, and there is no sudo; as root, run:" >&2
    echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

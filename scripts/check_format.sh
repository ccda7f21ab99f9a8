#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of
# it; --fix rewrites them instead.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
format="$(command -v clang-format || command -v clang-format-14 || true)"
[ -n "$format" ] || { echo "check_format: clang-format is not installed" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
if ! "$format" --dry-run -Werror "${files[@]}" 2>"$report"; then
  head -n 40 "$report" >&2
  echo "check_format: these files are not as clang-format has them; scripts/check_format.sh --fix" >&2
  exit 1
fi
echo "format: ${#files[@]} files as clang-format has them"

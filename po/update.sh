#!/usr/bin/env bash
# Gathers the program's texts (marked _(), N_() or GameText(), and the menu's
# translatable labels) into po/torvalune.pot and merges them into each
# language's .po. Run it after adding or changing a text. --check changes
# nothing and fails when the template or a language lacks a text.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
pot=$(mktemp)
trap 'rm -f "$pot"' EXIT
mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' | grep -Ev '^(tests|bench|tools|web)/' | sort)
xgettext --from-code=UTF-8 --language=C++ --keyword=_ --keyword=N_ --keyword=GameText \
  --add-comments=TRANSLATORS: --omit-header --no-location -o "$pot" "${sources[@]}"
# (gettext 0.21 warns that its GtkBuilder rules are a fallback copy.)
xgettext --from-code=UTF-8 --language=Glade --join-existing --omit-header --no-location \
  -o "$pot" resources/menu.ui 2> >(grep -v 'fallback ITS rule' >&2)
if [ "${1:-}" = --check ]; then
  cmp -s "$pot" po/torvalune.pot || {
    echo "po/torvalune.pot misses the latest texts: run po/update.sh" >&2
    exit 1
  }
  for lang in $(grep -v '^#' po/LINGUAS); do
    msgcmp --use-untranslated "po/$lang.po" po/torvalune.pot
  done
  exit 0
fi
cp "$pot" po/torvalune.pot
for lang in $(grep -v '^#' po/LINGUAS); do
  msgmerge --quiet --update --no-fuzzy-matching --no-location --backup=none "po/$lang.po" \
    po/torvalune.pot
done

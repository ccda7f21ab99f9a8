#!/usr/bin/env bash
# Gathers the program's texts (marked _(), N_() or GameText(), the menu's
# translatable labels, and the web page's _() and N_()) into
# po/torvalune.pot and merges them into each language's .po. Run it after
# adding or changing a text. --check changes nothing and fails when the
# template or a language lacks a text, or a language leaves one
# untranslated.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
pot=$(mktemp)
trap 'rm -f "$pot"' EXIT
# Any source tree, a git checkout or not: build trees and hidden folders
# hold no texts of the program.
mapfile -t sources < <(find . -mindepth 1 \( -name 'build*' -o -name '.*' -o -name 'obj-*' \
  -o -name node_modules \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print |
  sed 's|^\./||' | grep -Ev '^(tests|bench|tools)/' | LC_ALL=C sort)
xgettext --from-code=UTF-8 --language=C++ --keyword=_ --keyword=N_ --keyword=GameText \
  --add-comments=TRANSLATORS: --omit-header --no-location -o "$pot" "${sources[@]}"
# (gettext 0.21 warns that its GtkBuilder rules are a fallback copy.)
xgettext --from-code=UTF-8 --language=Glade --join-existing --omit-header --no-location \
  -o "$pot" resources/menu.ui 2> >(grep -v 'fallback ITS rule' >&2)
xgettext --from-code=UTF-8 --language=JavaScript --keyword=_ --keyword=N_ --join-existing \
  --omit-header --no-location -o "$pot" web/page.js
if [ "${1:-}" = --check ]; then
  cmp -s "$pot" po/torvalune.pot || {
    echo "po/torvalune.pot misses the latest texts: run po/update.sh" >&2
    exit 1
  }
  for lang in $(grep -v '^#' po/LINGUAS); do
    msgcmp --use-untranslated "po/$lang.po" po/torvalune.pot
    # A text left empty would show in English among the language's own.
    untranslated=$(msgattrib --untranslated --no-wrap "po/$lang.po" | grep -c '^msgid "[^"]' || true)
    if [ "$untranslated" -ne 0 ]; then
      echo "po/$lang.po leaves $untranslated texts untranslated:" >&2
      msgattrib --untranslated --no-wrap "po/$lang.po" | grep '^msgid "[^"]' >&2
      exit 1
    fi
  done
  exit 0
fi
cp "$pot" po/torvalune.pot
for lang in $(grep -v '^#' po/LINGUAS); do
  msgmerge --quiet --update --no-fuzzy-matching --no-location --backup=none "po/$lang.po" \
    po/torvalune.pot
done

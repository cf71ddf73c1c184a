#!/usr/bin/env bash
# Every text the sources hand to the translation (Engine::I18n::Tr, Label::SetSourceText and the
# screens' layout helpers) must have its English in po/en.po: a text added without one fails
# here, before a player meets it in Japanese. Needs xgettext, msgcat and msgcmp (gettext).
# Usage: check-catalogue.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
mkdir -p "$work"
mapfile -t sources < <(cd "$source_dir" && find src -name '*.cpp' -o -name '*.h' | sort)
common=(--from-code=UTF-8 --language=C++ --keyword=Tr --keyword=SetSourceText
  --keyword=AddLabel:3 --keyword=AddButton:4 --keyword=AddPopupButton:4 --keyword=AddPairedPopupButton:4
  --keyword=BuildPopup:3 --keyword=BrokenDataText --keyword=AddText:3)
# A dialog panel's title and detail are both texts; xgettext takes one argument of a name per run.
(cd "$source_dir" && xgettext "${common[@]}" --keyword=AddPopupPanel:3 -o "$work/texts-1.pot" "${sources[@]}" 2>/dev/null)
(cd "$source_dir" && xgettext "${common[@]}" --keyword=AddPopupPanel:4 -o "$work/texts-2.pot" "${sources[@]}" 2>/dev/null)
msgcat --use-first -o "$work/texts.pot" "$work"/texts-[12].pot
# Entries the sources do not name literally (a dialog's constants, an advert's promotion) are
# reported as unused; the language tests show them in play.
if ! msgcmp "$source_dir/po/en.po" "$work/texts.pot" 2>"$work/msgcmp.log"; then
  grep -v 'this message is not used' "$work/msgcmp.log" >&2
  exit 1
fi
echo "every text in the sources has its English in po/en.po ($(grep -c '^msgid' "$work/texts.pot") texts)"

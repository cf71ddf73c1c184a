#!/usr/bin/env bash
# Installs the build into an empty prefix and runs the installed game from another folder: it
# must find every asset through its own location, and the menu entry must be one a desktop takes.
# Usage: install_run.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work/elsewhere"
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$prefix/bin/oddcard" ] || fail "no $prefix/bin/oddcard"
for asset in Config/remote.json Master/question.csv Cards/0.png Cards/question.png UI/bt_soundon.png \
             Audio/BGM/bgm_game.wav Skybox/Day.material.json; do
  [ -s "$prefix/share/oddcard/assets/$asset" ] || fail "asset $asset not installed"
done
# The fonts are links to the font package's files, made inside the prefix installed into.
for font in ipag.ttf ipagp.ttf; do
  [ -L "$prefix/share/oddcard/assets/Fonts/$font" ] || fail "no link to $font under the prefix"
  [ -s "$prefix/share/oddcard/assets/Fonts/$font" ] || fail "the link to $font leads nowhere"
done
desktop=$(echo "$prefix"/share/applications/*.desktop)
[ -f "$desktop" ] || fail "no menu entry"
desktop-file-validate "$desktop" || fail "the menu entry does not validate"
icon="$prefix/share/icons/hicolor/256x256/apps/oddcard.png"
[ -s "$icon" ] || fail "no icon"
[ "$(/usr/bin/identify -format '%wx%h' "$icon")" = 256x256 ] || fail "the icon is not 256 x 256"
grep -q '^Icon=oddcard$' "$desktop" || fail "the menu entry names another icon"

# From a folder with no assets near it, and with no asset override in the environment.
cd "$work/elsewhere"
status=0
env -u ODDCARD_ASSETS "$prefix/bin/oddcard" --headless --quit-after 2 --data-dir "$work/data" \
  >"$work/stdout.log" 2>"$work/stderr.log" || status=$?
[ "$status" -eq 0 ] || { cat "$work/stderr.log" >&2; fail "the installed game ended with status $status"; }
log="$work/data/oddcard.log"
[ -s "$log" ] || fail "the installed game wrote no log"
if grep -Ei 'could not read|not a readable|no sound clip|is missing|no template|not found' "$log"; then
  fail "the installed game misses assets (above)"
fi
echo "installed game ran from $PWD with every asset"

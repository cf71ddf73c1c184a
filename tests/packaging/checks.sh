#!/usr/bin/env bash
# What a distribution checks in the built packaging files, without building a package: the menu
# entry, the catalogue entry, the manual pages, the scalable icon against the drawn one, and that
# the version and its date are said alike by the build configuration, debian/changelog and the
# catalogue entry.
# Usage: checks.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
source_dir=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$source_dir/packaging/oddcard.desktop" || fail "the menu entry does not validate"

app_id=$(jq -r .app.packageId "$source_dir/config/build.json")
version=$(jq -r .app.version "$source_dir/config/build.json")
date=$(jq -r .app.releaseDate "$source_dir/config/build.json")
metainfo="$build/packaging/$app_id.metainfo.xml"
[ -f "$metainfo" ] || fail "no catalogue entry $metainfo"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "the catalogue entry does not validate"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the catalogue entry does not launch $app_id.desktop, the menu entry's installed name"
grep -q "<release version=\"$version\" date=\"$date\">" "$metainfo" ||
  fail "the catalogue entry's release is not $version of $date"

# Each screenshot is one of the README's pictures, of the size the entry gives.
while read -r width height name; do
  picture="$source_dir/docs/screens/$name"
  [ -f "$picture" ] || fail "the catalogue entry shows $name, which is not among docs/screens"
  [ "$(/usr/bin/identify -format '%w %h' "$picture")" = "$width $height" ] ||
    fail "the catalogue entry gives $name as $width x $height; it is $(/usr/bin/identify -format '%w x %h' "$picture")"
done < <(sed -nE 's|.*<image type="source" width="([0-9]+)" height="([0-9]+)">[^<]*/([^/<]+)</image>.*|\1 \2 \3|p' "$metainfo")
grep -q '<image type="source"' "$metainfo" || fail "the catalogue entry has no screenshot"

# The changelog's newest entry: the version the package gets, and the day it was made.
changelog="$source_dir/debian/changelog"
changelog_version=$(dpkg-parsechangelog -l "$changelog" -S Version)
changelog_day=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)
[ "$changelog_version" = "$version" ] ||
  fail "debian/changelog is at $changelog_version, config/build.json at $version: add a changelog entry (dch -v $version)"
[ "$changelog_day" = "$date" ] ||
  fail "debian/changelog dates $version $changelog_day, config/build.json $date"

# Any warning of groff's (a bad request, a line it cannot fill) or man-db's fails the page.
for page in oddcard.6 oddcard-configcheck.1; do
  file="$build/packaging/man/$page"
  [ -s "$file" ] || fail "no manual page $page"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null) || fail "man cannot show $page"
  [ -z "$warnings" ] || fail "$page: $warnings"
  lexgrog "$file" >/dev/null || fail "$page has no NAME line whatis can read"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
    grep -q "^\.SH \"\?$section\"\?$" "$file" || fail "$page has no $section section"
  done
done
# Every flag and key --help lists is in the page, as it prints them.
help=$("$build/oddcard" --help)
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$build/packaging/man/oddcard.6" 2>/dev/null)
while read -r flag; do
  grep -qF -- "$flag" <<<"$page" || fail "oddcard.6 does not list $flag"
done < <(grep -oE '^  --[a-z-]+' <<<"$help")
for status in 0 1 2 3; do
  grep -qE "^ +$status +[a-z]" <<<"$page" || fail "oddcard.6 does not give exit status $status"
done
for variable in LANGUAGE LC_ALL LC_MESSAGES LANG ODDCARD_ASSETS XDG_DATA_HOME; do
  grep -q "$variable" <<<"$page" || fail "oddcard.6 does not name $variable"
done

# The README's table of flags is the front door's copy of the same list.
readme_flags=$(grep -oE '^\| `--[a-z-]+' "$source_dir/README.md" | sed 's/^| `//' | sort -u)
help_flags=$(grep -oE '^  --[a-z-]+' <<<"$help" | sed 's/^  //' | sort -u)
[ "$readme_flags" = "$help_flags" ] ||
  fail "the README's flags and --help's differ: $(diff <(echo "$readme_flags") <(echo "$help_flags") | grep '^[<>]' | tr '\n' ' ')"

# The traced SVG must draw the same picture as the PNG of the same size.
icons="$build/packaging/icons/hicolor"
for size in 16 32 48 64 128 256 512; do
  [ "$(/usr/bin/identify -format '%wx%h' "$icons/${size}x${size}/apps/oddcard.png")" = "${size}x${size}" ] ||
    fail "the ${size}x${size} icon is not that size"
done
rsvg-convert -w 256 -h 256 "$icons/scalable/apps/oddcard.svg" -o "$work/scalable-256.png" ||
  fail "the scalable icon does not render"
difference=$(/usr/bin/compare -metric RMSE "$icons/256x256/apps/oddcard.png" "$work/scalable-256.png" null: 2>&1 |
  sed -E 's/.*\((.*)\)/\1/') || true
awk -v d="$difference" 'BEGIN { exit !(d < 0.03) }' ||
  fail "the scalable icon differs from the drawn one (root-mean-square difference $difference of 1)"
echo "menu entry, catalogue entry, manual pages, icons and versions agree"

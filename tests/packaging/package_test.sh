#!/usr/bin/env bash
# The Debian package as a player gets it: built with dpkg-buildpackage from a clean clone of the
# checkout's last commit, checked by lintian (no error, no warning), installed into a root of its
# own, played there headless by the bot (a one-stage run) and its run record exported, then
# purged: nothing it installed may be left.
# Usage: package_test.sh SOURCE_DIR WORK_DIR     (exit 77: skipped, saying why)
set -euo pipefail
source_dir=$1
work=$2
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in dpkg-buildpackage dh lintian git jq; do
  command -v "$tool" >/dev/null || skip "$tool is missing (./scripts/setup installs the packaging tools)"
done
git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 || skip "$source_dir is not a git checkout to clone"
if [ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ]; then
  echo "note: the checkout has uncommitted changes; the package is built from its last commit"
fi

rm -rf "$work"
mkdir -p "$work"
git clone --quiet "$source_dir" "$work/oddcard"
version=$(jq -r .app.version "$work/oddcard/config/build.json")
arch=$(dpkg --print-architecture)
start=$SECONDS
(cd "$work/oddcard" && DEB_BUILD_OPTIONS="parallel=$("$source_dir/scripts/jobs")" \
  dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) || { tail -40 "$work/build.log" >&2; fail "the package does not build"; }
echo "package built in $((SECONDS - start)) s"
deb="$work/oddcard_${version}_${arch}.deb"
changes="$work/oddcard_${version}_${arch}.changes"
[ -f "$deb" ] || fail "no $deb"
# Nothing of the build tree may be what the installed game reads.
rm -rf "$work/oddcard"

lintian --fail-on error,warning --display-info "$changes" >"$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings"; }
grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian finds errors or warnings"

# A dpkg database of its own, so the install and the purge are dpkg's and nothing touches the
# machine's own; the package has no maintainer scripts to run in it.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# dpkg checks for ldconfig and start-stop-daemon on PATH, which for an ordinary user's login
# on Debian holds no sbin directory.
in_root() {
  PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
    --log=/dev/null "$@"
}
in_root --install "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg cannot install $deb"; }

game="$root/usr/games/oddcard"
data="$root/usr/share/games/oddcard"
[ -x "$game" ] || fail "no /usr/games/oddcard"
[ -x "$root/usr/bin/oddcard-configcheck" ] || fail "no /usr/bin/oddcard-configcheck"
for file in Config/remote.json Master/question.csv Cards/0.png Audio/BGM/bgm_game.wav Locale/en.mo Skybox/Day.material.json; do
  [ -s "$data/$file" ] || fail "/usr/share/games/oddcard/$file not installed"
done
for font in ipag.ttf ipagp.ttf; do
  [ -L "$data/Fonts/$font" ] || fail "the font $font is not a link"
  target=$(realpath -m -s "/usr/share/games/oddcard/Fonts/$(readlink "$data/Fonts/$font")")
  [ "$target" = "/usr/share/fonts/opentype/ipafont-gothic/$font" ] ||
    fail "the font link $font leads to $target once installed, not to the font package's file"
done
"$game" --version | grep -qx "Odd Card $version" || fail "the installed game is not version $version"
desktop-file-validate "$root/usr/share/applications/"*.desktop || fail "the installed menu entry does not validate"

# A one-stage run, so the bot plays a whole run in seconds; from another folder, the data found
# by the program's own place alone.
jq '.AndroidTotalStage = 1' "$data/Config/remote.json" >"$work/one-stage.json"
mkdir -p "$work/elsewhere" "$work/home"
cd "$work/elsewhere"
status=0
env -u ODDCARD_ASSETS HOME="$work/home" SDL_AUDIODRIVER=dummy "$game" --headless --seed 1 --autoplay --runs 1 \
  --config-url "file://$work/one-stage.json" --data-dir "$work/home/data" >"$work/autoplay.log" 2>"$work/stderr.log" || status=$?
[ "$status" -eq 0 ] || { cat "$work/stderr.log" >&2; fail "the installed game's autoplay ended with status $status"; }
grep -q '"autoplay":"finished"' "$work/autoplay.log" || { tail -5 "$work/autoplay.log" >&2; fail "the bot did not finish its run"; }
if grep -Ei 'could not read|not a readable|no sound clip|is missing|no template|not found' "$work/home/data/oddcard.log"; then
  fail "the installed game misses data (above)"
fi
env -u ODDCARD_ASSETS HOME="$work/home" "$game" --export-history - --data-dir "$work/home/data" >"$work/history.csv" ||
  fail "--export-history - failed"
[ "$(head -1 "$work/history.csv")" = "finished_at,stages,first_answers_right,rate_percent,brain_age,answer_seconds" ] ||
  fail "the exported history has no header"
[ "$(wc -l <"$work/history.csv")" -eq 2 ] || { cat "$work/history.csv" >&2; fail "the exported history does not hold the one run played"; }
cd "$work"

in_root --purge oddcard >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg cannot purge oddcard"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*' -not -path ./var \
  -not -path ./var/lib | sort)
left_info=$(ls "$root/var/lib/dpkg/info" | grep '^oddcard\.' || true)
[ -z "$left$left_info" ] || fail "the purge left behind: $left $left_info"
echo "built, lintian-clean, installed, played, exported and purged without a trace"

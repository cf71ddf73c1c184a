#!/usr/bin/env bash
# The game in a real window on a virtual X screen, as a player's desktop would run it, with a
# bare GL program on the same software driver measured in the same run for comparison:
#   - launch: real seconds from the process start to the first frame drawn, and to the title
#     taking presses (with the bundled document as shipped, and with the launch advert off);
#     the same first frame of the floor program below;
#   - what a player sees from the launch, read back from the X server every millisecond or so
#     (bench/window/first_pixels): when the window maps, when its first pixels that are not all
#     black come, and how long it was all black in between; the same for aisleriot's `sol`
#     when it is installed, in the same rounds, as another card game on the same desktop;
#   - CPU share of one core, idle on the title (over several launches, with the context
#     switches a second of all the game's threads) and during play by the bot, at 30 frames a
#     second, with the busiest frame's own work; the floor's share drawing at 30 frames a
#     second for as long;
#   - peak memory (resident high-water mark) of the game, of glxgears, and of the floor under the
#     game: bench/window/window_floor, which starts the game's libraries, window and GL profile
#     and draws one program, none of the game;
#   - the size of an installed copy.
# Runs itself under xvfb-run when there is no display.
#
#   bench/window/window_bench.sh [build-dir] [repetitions] [sample-seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
repetitions=${2:-5}
sample=${3:-10}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1080x1920x24" "$0" "$build" "$repetitions" "$sample"
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
source "$root/tests/program/window/drive.sh"

work=$(mktemp -d)
trap 'game_cleanup; rm -rf "$work"' EXIT
program="$build/oddcard"
# The launch advert off, as bench/launch_to_title.sh has it: it waits on the advert network and
# on the player closing it, which is not the game's own time.
sed 's/"AndroidMaxAppOpen": *"[^"]*"/"AndroidMaxAppOpen": ""/' "$root/assets/Config/remote.json" >"$work/no-launch-advert.json"
ticks=$(getconf CLK_TCK)

median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'; }
range() { sort -n | awk '{ v[NR] = $1 } END { printf "min %.3f  median %.3f  max %.3f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Voluntary and forced context switches of all of a process's threads so far.
switches() { cat "/proc/$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { print s }'; }
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

echo "machine: $(nproc) cores, $(glxinfo -B 2>/dev/null | sed -n 's/^ *OpenGL renderer string: //p'), load $(cut -d' ' -f1-3 /proc/loadavg)"

# Exec and dynamic linking happen before the game's own clock starts (its first static
# initialiser); measured apart on --version and added to the in-process times.
for _ in $(seq "$repetitions"); do
  start=$(date +%s%N)
  "$program" --version >/dev/null
  echo "$(( $(date +%s%N) - start ))" | awk '{ print $1 / 1e9 }'
done >"$work/exec"
exec_seconds=$(median <"$work/exec")

# One launch: first frame (the answer to a wait of no time comes after the first frame) and
# the title, in the game's own real seconds.
launch() {
  local document=$1 data=$work/data-$RANDOM
  printf '%s\n' '{"wait": 0}' '{"waitFor": "TitlePresenter/startButton", "timeout": 60}' '{"quit": true}' |
    "$program" --seed 1 --data-dir "$data" --config-url "file://$document" --script - 2>/dev/null |
    jq -r '.wall' | head -2 | tr '\n' ' '
  echo
  rm -rf "$data"
}
for document in "$root/assets/Config/remote.json" "$work/no-launch-advert.json"; do
  name=$(basename "$document" .json)
  for _ in $(seq "$repetitions"); do launch "$document"; done >"$work/launch-$name"
done
first_frame() { awk -v e="$exec_seconds" '{ print $1 + e }' "$work/launch-$1" | range; }
title() { awk -v e="$exec_seconds" '{ print $2 + e }' "$work/launch-$1" | range; }
# The floor's first frame, timed the same way: its exec apart, then its own seconds.
floor_program="$build/bench/window_floor"
if [ -x "$floor_program" ]; then
  for _ in $(seq "$repetitions"); do
    start=$(date +%s%N)
    "$floor_program" --version
    echo "$(( $(date +%s%N) - start ))" | awk '{ print $1 / 1e9 }'
  done >"$work/floor-exec"
  for _ in $(seq "$repetitions"); do
    coproc floor_run { exec "$floor_program" 2>/dev/null; }
    while read -r line <&"${floor_run[0]}"; do
      case $line in "first frame "*) echo "${line#first frame }"; break ;; esac
    done
    kill "$floor_run_PID"
    wait "$floor_run_PID" 2>/dev/null || true
  done >"$work/floor-launch"
fi
echo "exec and linking (--version):        $(range <"$work/exec") s"
echo "start to first frame:                $(first_frame no-launch-advert) s"
if [ -s "$work/floor-launch" ]; then
  echo "the floor's first frame:             $(awk -v e="$(median <"$work/floor-exec")" '{ print $1 + e }' "$work/floor-launch" | range) s"
fi
echo "start to title, launch advert off:   $(title no-launch-advert) s"
echo "start to title, bundled document:    $(title remote) s"

# The first pixels on the screen, in rounds that take the game and aisleriot in turn. Bare X
# only: under a window manager the window that maps is the manager's frame.
pixels_program="$build/bench/first_pixels"
sol=$(command -v sol || echo /usr/games/sol)
if [ -x "$pixels_program" ]; then
  for _ in $(seq "$repetitions"); do
    data=$work/pixels-$RANDOM
    echo "game $("$pixels_program" -- "$program" --seed 1 --data-dir "$data" \
      --config-url "file://$work/no-launch-advert.json" 2>/dev/null)"
    rm -rf "$data"
    if [ -x "$sol" ]; then
      echo "sol $("$pixels_program" -- "$sol" 2>/dev/null)"
    fi
  done >"$work/pixels"
  # "NAME map M drawn D black B ...": the median of field $2 for NAME.
  pixels() { awk -v n="$1" -v f="$2" '$1 == n { for (i = 2; i < NF; i += 2) if ($i == f) print $(i + 1) / 1000 }' "$work/pixels" | range; }
  echo "the game's window mapped:            $(pixels game map) s"
  echo "its first pixels not all black:      $(pixels game drawn) s"
  echo "all black after the map:             $(pixels game black) s"
  if grep -q '^sol ' "$work/pixels"; then
    echo "aisleriot's window mapped:           $(pixels sol map) s"
    echo "its first pixels not all black:      $(pixels sol drawn) s"
    echo "all black after the map:             $(pixels sol black) s"
  fi
fi

# Sets the variable named $1 to the percent of one core the game used over a wait of `sample`
# seconds (game time, which is real time in a window), by its CPU ticks and the answers' times.
# The variable named $2, when given, is set to the context switches a second.
cpu_share() {
  local before started switched
  before=$(cpu_ticks "$GAME_PID")
  switched=$(switches "$GAME_PID")
  started=$(jq -r .wall <<<"$ANSWER")
  send_ok "{\"wait\": $sample}"
  printf -v "$1" '%s' "$(awk -v a="$before" -v b="$(cpu_ticks "$GAME_PID")" -v t="$ticks" -v s="$started" \
    -v e="$(jq -r .wall <<<"$ANSWER")" 'BEGIN { printf "%.2f", 100 * (b - a) / t / (e - s) }')"
  if [ -n "${2:-}" ]; then
    printf -v "$2" '%s' "$(awk -v a="$switched" -v b="$(switches "$GAME_PID")" -v s="$started" \
      -v e="$(jq -r .wall <<<"$ANSWER")" 'BEGIN { printf "%.0f", (b - a) / (e - s) }')"
  fi
}

# Idle on the title, a second after it has settled, in `repetitions` launches: on a software
# rasteriser the share moves by a few points from one launch to the next.
title_peak=0
for run in $(seq "$repetitions"); do
  game_start "$work/run-$run" "$program" --seed 1 --data-dir "$work/run-$run/data" \
    --config-url "file://$work/no-launch-advert.json"
  send_ok '{"waitFor": "TitlePresenter/startButton", "timeout": 60}'
  send_ok '{"wait": 1}'
  cpu_share idle idle_switches
  echo "$idle" >>"$work/idle"
  echo "$idle_switches" >>"$work/idle-switches"
  title_peak=$(( $(peak_kib "$GAME_PID") > title_peak ? $(peak_kib "$GAME_PID") : title_peak ))
  send_ok '{"quit": true}'
  game_finish || true
done

# The bot playing stages, clears, misses and retries, from its first stage on.
game_start "$work/play" "$program" --seed 1 --data-dir "$work/play/data" --autoplay --miss-rate 0.25 \
  --config-url "file://$root/bench/no-advert-pacing.json"
send_ok '{"waitFor": "SelectPresenter/gameTimeBase", "timeout": 60}'
cpu_share play
game_peak=$(peak_kib "$GAME_PID")
send_ok '{"quit": true}'
game_finish || true
# The bot's summary, printed as the game ends: the slowest frame's own work (step and draw).
busiest=$(grep -o '"busiestFrameMs":[0-9.]*' "$work/play/answers.jsonl" | cut -d: -f2)
echo "CPU, idle on the title:              $(sort -n "$work/idle" | awk '{ v[NR] = $1 } END { printf "min %.2f  median %.2f  max %.2f", v[1], v[int((NR + 1) / 2)], v[NR] }') % of one core"
echo "context switches idle, a second:     $(median <"$work/idle-switches" | cut -d. -f1)"
echo "CPU, the bot playing:                $play % of one core (busiest frame ${busiest:-?} ms)"
if [ -x "$floor_program" ]; then
  "$floor_program" >/dev/null 2>&1 &
  floor=$!
  sleep 1
  before=$(cpu_ticks "$floor")
  sleep "$sample"
  echo "CPU, the floor at 30 frames a second: $(awk -v a="$before" -v b="$(cpu_ticks "$floor")" -v t="$ticks" -v s="$sample" 'BEGIN { printf "%.2f", 100 * (b - a) / t / s }') % of one core"
  kill "$floor"
  wait "$floor" 2>/dev/null || true
fi

# The bare GL program on the same display and driver, for as long as the game was sampled.
glxgears >/dev/null 2>&1 &
gears=$!
sleep 3
case $(cat "/proc/$gears/comm") in glxgears*) ;; *) echo "glxgears did not start" >&2; exit 1 ;; esac
gears_peak=$(peak_kib "$gears")
kill "$gears"
wait "$gears" 2>/dev/null || true
# The floor's peak, drawing for as long as glxgears did.
floor_peak=
if [ -x "$floor_program" ]; then
  "$floor_program" >/dev/null 2>&1 &
  floor=$!
  sleep 3
  floor_peak=$(peak_kib "$floor")
  kill "$floor"
  wait "$floor" 2>/dev/null || true
fi
echo "peak memory, the game on the title:  $(awk -v k="$title_peak" 'BEGIN { printf "%.1f", k / 1024 }') MiB"
echo "peak memory, the game after play:    $(awk -v k="$game_peak" 'BEGIN { printf "%.1f", k / 1024 }') MiB"
echo "peak memory, glxgears:               $(awk -v k="$gears_peak" 'BEGIN { printf "%.1f", k / 1024 }') MiB"
echo "difference:                          $(awk -v a="$game_peak" -v b="$gears_peak" 'BEGIN { printf "%+.1f", (a - b) / 1024 }') MiB"
if [ -n "$floor_peak" ]; then
  echo "peak memory, the floor:              $(awk -v k="$floor_peak" 'BEGIN { printf "%.1f", k / 1024 }') MiB ($(awk -v a="$floor_peak" -v b="$gears_peak" 'BEGIN { printf "%+.1f", (a - b) / 1024 }') MiB over glxgears)"
  echo "the game over its floor:             $(awk -v a="$game_peak" -v b="$floor_peak" 'BEGIN { printf "%+.1f", (a - b) / 1024 }') MiB"
fi

# Stripped, as a package would ship it.
cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
echo "installed size:                      $(du -sh "$work/prefix" | cut -f1) ($(du -sh "$work/prefix/bin" | cut -f1) program, $(du -sh "$work/prefix/share" | cut -f1) data)"

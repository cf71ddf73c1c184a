# Drives the real program in a window: its automation script arrives through a FIFO one line at a
# time, so the shell can look at each answer, click into the window with xdotool and take
# pictures of it in between. Sourced by the window tests; needs jq, xdotool and ImageMagick.
#
#   game_start WORK_DIR PROGRAM ARGS...   start the game (adds --script -)
#   send '{"dump": true}'                 one command; its answer in $ANSWER
#   send_ok '...'                         the same, failing the test unless the answer is ok
#   object_at PATH                        "x y" of the active object at PATH in the last dump
#                                         answer ($DUMP)
#   click X Y                             a left click at a window point
#   grab NAME                             a picture of the window as the X server shows it
#   expect_shown_whole NAME               the window shows what a frame drawn whole would
#   focus_elsewhere                       another window takes the focus (the game's stays open)
#   focus_game                            the game's window takes it back
#   window_size                           "W H" of the game's window as the X server has it
#   wait_screen "W H"                     waits until the game's screen is that size
#   start_window_manager                  openbox manages the windows from here on
#   region_stddev FILE WxH+X+Y            standard deviation (0..1) of a region's pixels

# This folder, for the files the tests share.
WINDOW_TESTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
  echo "FAIL: $*" >&2
  [ -n "${GAME_WORK:-}" ] && [ -f "$GAME_WORK/stderr.log" ] && tail -20 "$GAME_WORK/stderr.log" >&2
  exit 1
}

# The test's own waits are generous and bounded: a slow machine makes them longer, never flaky.
ANSWER_TIMEOUT_SECONDS=120

game_start() {
  GAME_WORK=$1
  shift
  local program=$1
  shift
  mkdir -p "$GAME_WORK"
  rm -f "$GAME_WORK/in" "$GAME_WORK/answers.jsonl"
  mkfifo "$GAME_WORK/in"
  : >"$GAME_WORK/answers.jsonl"
  "$program" "$@" --script - <"$GAME_WORK/in" >"$GAME_WORK/answers.jsonl" 2>"$GAME_WORK/stderr.log" &
  GAME_PID=$!
  exec 3>"$GAME_WORK/in"
  ANSWERS=0
  trap game_cleanup EXIT
}

game_cleanup() {
  exec 3>&- 2>/dev/null || true
  if [ -n "${WM_PID:-}" ]; then
    kill "$WM_PID" 2>/dev/null || true
  fi
  if [ -n "${OTHER_PID:-}" ]; then
    kill "$OTHER_PID" 2>/dev/null || true
  fi
  if [ -n "${GAME_PID:-}" ] && kill -0 "$GAME_PID" 2>/dev/null; then
    kill "$GAME_PID" 2>/dev/null || true
  fi
}

# Ends the script and waits for the program's exit status.
game_finish() {
  exec 3>&-
  local status=0
  wait "$GAME_PID" || status=$?
  GAME_PID=
  return $status
}

send() {
  echo "$1" >&3
  ANSWERS=$((ANSWERS + 1))
  local deadline=$((SECONDS + ANSWER_TIMEOUT_SECONDS))
  while [ "$(wc -l <"$GAME_WORK/answers.jsonl")" -lt "$ANSWERS" ]; do
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before answering $1"
    [ "$SECONDS" -lt "$deadline" ] || fail "no answer to $1"
    sleep 0.05
  done
  ANSWER=$(sed -n "${ANSWERS}p" "$GAME_WORK/answers.jsonl")
  case $ANSWER in *'"objects":'*) DUMP=$ANSWER ;; esac
}

send_ok() {
  send "$1"
  [ "$(jq -r .ok <<<"$ANSWER")" = true ] || fail "$1 answered $ANSWER"
}

object_at() {
  local found
  # As the script reads paths: the last part names the object, the ones before it ancestors in order.
  found=$(jq -r --arg p "$1" \
    'def named($q): ($q | split("/")) as $qs | (.path | split("/")) as $ps | ($ps[-1] == $qs[-1]) and
       (reduce $qs[:-1][] as $n ({i: 0, ok: true};
          if .ok then (($ps[.i:-1] | index($n)) as $k | if $k == null then {ok: false} else {i: (.i + $k + 1), ok: true} end)
          else . end) | .ok);
     [.objects[] | select(.active and .at != null and named($p))][0].at
     | if . == null then empty else "\(.[0] | round) \(.[1] | round)" end' <<<"$DUMP")
  [ -n "$found" ] || fail "no active $1 in the dump"
  echo "$found"
}

game_window() {
  GAME_WINDOW=$(xdotool search --name '^Odd Card$' | head -1)
  [ -n "$GAME_WINDOW" ] || fail "no window named Odd Card"
}

# Another window takes the focus, as a player switching to another program.
focus_elsewhere() {
  if [ -z "${OTHER_WINDOW:-}" ]; then
    xmessage -name oddcard-other "another program" 2>/dev/null &
    OTHER_PID=$!
    for _ in $(seq 100); do
      # Visible only: a window found before it is mapped cannot take the focus (BadMatch).
      OTHER_WINDOW=$(xdotool search --onlyvisible --classname "^oddcard-other$" 2>/dev/null | tail -1) &&
        [ -n "$OTHER_WINDOW" ] && break
      sleep 0.1
    done
    [ -n "$OTHER_WINDOW" ] || fail "the other window did not appear"
  fi
  for _ in $(seq 20); do
    xdotool windowfocus --sync "$OTHER_WINDOW" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the other window does not take the focus"
}

focus_game() {
  for _ in $(seq 20); do
    if [ -n "${WM_PID:-}" ]; then
      xdotool windowactivate --sync "$GAME_WINDOW" 2>/dev/null && return 0
    else
      xdotool windowfocus --sync "$GAME_WINDOW" 2>/dev/null && return 0
    fi
    sleep 0.1
  done
  fail "the game's window does not take the focus back"
}

window_size() {
  xwininfo -id "$GAME_WINDOW" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }'
}

# Waits (real time) until the game's screen is `want` ("W H"); $SCREEN is then that.
wait_screen() {
  local want=$1 screen
  for _ in $(seq 40); do
    send_ok '{"dump": "TitlePresenter"}'
    screen=$(jq -r '.screen | "\(.[0]) \(.[1])"' <<<"$ANSWER")
    if [ "$screen" = "$want" ]; then
      SCREEN=$screen
      return 0
    fi
    sleep 0.25
  done
  fail "the game's screen stayed $screen (the window's is $want)"
}

# Openbox, as a desktop's window manager: it frames, places and resizes the windows from here
# on, and goes when the test ends.
start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  WM_PID=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$WM_PID" 2>/dev/null || fail "the window manager did not start"
    sleep 0.05
  done
  fail "the window manager did not come up"
}

click() {
  xdotool mousemove --window "$GAME_WINDOW" "$1" "$2" click 1
}

# Every advert that can be closed is closed as a player would, with its close button: clicked
# into the window, or with `close_adverts press` pressed through the script (headless too).
close_adverts() {
  local tries=0
  while :; do
    send_ok '{"dump": true}'
    local closable
    closable=$(jq -r '[.ads[]? | select(.closable)][0].path // empty' <<<"$ANSWER")
    [ -n "$closable" ] || return 0
    tries=$((tries + 1))
    [ "$tries" -le 5 ] || fail "the advert $closable does not close"
    if [ "${1:-}" = press ]; then
      send_ok "{\"press\": \"$closable/closeButton\"}"
    else
      click $(object_at "$closable/closeButton")
    fi
    send_ok '{"wait": 0.5}'
  done
}

grab() {
  import -window "$GAME_WINDOW" "$GAME_WORK/$1.png"
}

# The game draws and shows only what changed between frames, into a window that keeps the rest:
# with nothing moving, what the window shows must be the frame drawn whole (the game's own
# screenshot draws the last frame again, whole and offscreen).
expect_shown_whole() {
  grab "$1"
  send_ok "{\"screenshot\": \"$GAME_WORK/$1-drawn-whole.png\"}"
  local differing
  differing=$(compare -metric AE -fuzz 2% "$GAME_WORK/$1.png" "$GAME_WORK/$1-drawn-whole.png" null: 2>&1 || true)
  [[ $differing =~ ^[0-9]+$ ]] || fail "$1: the window and the frame drawn whole cannot be compared: $differing"
  [ "$differing" -le 20 ] || fail "$1: the window shows $differing pixels other than the frame drawn whole"
  echo "ok: $1: the window shows the frame drawn whole ($differing pixels differ)"
}

region_stddev() {
  /usr/bin/convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:standard_deviation]' info:
}

# Share (0..1) of a region's pixels within `fuzz` of a colour.
region_share() {
  local file=$1 geometry=$2 colour=$3 fuzz=$4
  /usr/bin/convert "$file" -crop "$geometry" +repage -fuzz "$fuzz" -fill black +opaque "$colour" \
    -fill white -opaque "$colour" -colorspace Gray -format '%[fx:mean]' info:
}

# A region centred on a point, clipped to the picture: "WxH+X+Y".
around() {
  local x=$1 y=$2 w=$3 h=$4
  echo "${w}x${h}+$((x - w / 2 < 0 ? 0 : x - w / 2))+$((y - h / 2 < 0 ? 0 : y - h / 2))"
}

# Fails unless `value` is above `least` (both decimals).
expect_above() {
  local what=$1 value=$2 least=$3
  awk -v v="$value" -v l="$least" 'BEGIN { exit !(v > l) }' || fail "$what: $value, wanted above $least"
  echo "ok: $what $value (> $least)"
}

# Waits (game time, in half seconds, up to `limit` seconds) until the button at PATH can be
# pressed; the last dump is left in $DUMP.
wait_interactable() {
  local path=$1 limit=${2:-20} waited=0
  while :; do
    send_ok "{\"dump\": true}"
    local ready
    ready=$(jq -r --arg p "${path##*/}" \
      '[.objects[] | select(.active and (.path | endswith("/" + $p)))][0].interactable // false' <<<"$DUMP")
    [ "$ready" = true ] && return 0
    [ "$waited" -lt "$((limit * 2))" ] || fail "$path did not become pressable within $limit s"
    send_ok '{"wait": 0.5}'
    waited=$((waited + 1))
  done
}

# Fails unless the picture `shot` (a name given to grab) is far from uniform in a w x h region
# around the active object at PATH in the last dump: something is drawn there.
expect_drawn() {
  local shot=$1 what=$2 path=$3 w=$4 h=$5 least=$6
  expect_above "$shot: $what" "$(region_stddev "$GAME_WORK/$shot.png" "$(around $(object_at "$path") "$w" "$h")")" "$least"
}

# From the launch to the title taking presses, every launch advert closed as a player would.
to_title() {
  # The start-up screen hands over when it is ready, however long that takes here.
  send_ok '{"waitFor": "TitlePresenter", "timeout": 60}'
  game_window
  close_adverts
  send_ok '{"waitFor": "TitlePresenter/startButton"}'
  send_ok '{"dump": "TitlePresenter"}'
}

# From the title into a stage by clicks: start, then the how-to panel's OK.
start_stage() {
  click $(object_at TitlePresenter/startButton)
  send_ok '{"waitFor": "SelectPresenter/howToOkButton"}'
  # The panel pops in; a click during its scale-up would land beside the button.
  send_ok '{"wait": 0.3}'
  send_ok '{"dump": "SelectPresenter"}'
  click $(object_at SelectPresenter/howToOkButton)
  send_ok '{"waitFor": "SelectPresenter/gameTimeBase"}'
}

#!/usr/bin/env bash
# The window opens where it was last closed, as the player saw it: three launches on one data
# folder, the window moved by the player in the second and put in and out of fullscreen there.
# Each launch opens it exactly where the last one left it, and fullscreen and back leaves it
# where it was. With "openbox", under that window manager, whose frame (title bar and border)
# lies around the window: the place kept must be the frame's, or the window creeps down and
# right by the frame's size at every launch.
# Usage (on an X display of 1920 x 1920): window_place.sh PROGRAM WORK_DIR [openbox]
set -euo pipefail
source "$(dirname "$0")/drive.sh"
rm -rf "$2"
mkdir -p "$2"
[ "${3:-}" = openbox ] && start_window_manager

# "X Y" of the game's drawing (inside any frame) on the screen.
window_place() {
  xwininfo -id "$GAME_WINDOW" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }'
}

launch() {
  game_start "$2/launch-$1" "$PROGRAM" --online --seed 1 --data-dir "$2/data" \
    --ads '{"appOpen": {"fillRate": 0}}' --config-url "file://$WINDOW_TESTS/short-run.json"
  to_title
}

quit() {
  send_ok '{"quit": true}'
  game_finish || fail "the game ended with status $?"
}

PROGRAM=$1
launch 1 "$2"
first=$(window_place)
quit

launch 2 "$2"
[ "$(window_place)" = "$first" ] || fail "the second launch opened at $(window_place), the first closed at $first"
echo "ok: the second launch opens where the first closed ($first)"
# Moved by the player; a window manager puts the frame's corner at the point.
xdotool windowmove --sync "$GAME_WINDOW" 300 200
sleep 0.3
moved=$(window_place)
size=$(window_size)
send_ok '{"key": "F11"}'
if [ "${3:-}" = openbox ]; then
  wait_screen "1920 1920"
fi
sleep 0.5
send_ok '{"key": "F11"}'
wait_screen "$size"
sleep 0.5
[ "$(window_place)" = "$moved" ] || fail "fullscreen and back moved the window from $moved to $(window_place)"
echo "ok: fullscreen and back leaves the window where it was ($moved)"
quit

launch 3 "$2"
[ "$(window_place)" = "$moved" ] || fail "the third launch opened at $(window_place), the second closed at $moved"
echo "ok: the third launch opens where the second closed ($moved)"
quit

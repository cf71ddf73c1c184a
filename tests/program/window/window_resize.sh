#!/usr/bin/env bash
# The window changes size under the game: F11 on and off, several times, and resizes to taller,
# wider, tiny and large sizes; then a launch in fullscreen and F11 from there. After each change
# the game still answers, its screen is the window's new size, and the window shows what a frame
# drawn whole would (a frame shown in parts over a drawable of another size is the fault this
# guards: a software rasteriser on X ends the program with an X error).
# Usage (on an X display of 1920 x 1920): window_resize.sh PROGRAM WORK_DIR
set -euo pipefail
source "$(dirname "$0")/drive.sh"
rm -rf "$2"

# One change, by name: "F11" or "WxH" (the window resized as a window manager would).
change() {
  local step=$1 target
  if [ "$step" = F11 ]; then
    send_ok '{"key": "F11"}'
    if [ "$FULLSCREEN" = 1 ]; then
      FULLSCREEN=0
      target=$WINDOWED
    else
      FULLSCREEN=1
      WINDOWED=$(window_size)
      target="1920 1920"
    fi
    # The window follows when a window manager makes it so, and the game then draws at its new
    # size. The virtual screen has none: nothing changes, and the game must go on drawing at the
    # size the window has. Then the test does the window manager's part.
    sleep 0.5
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended after $step"
    wait_screen "$(window_size)"
    [ "$(window_size)" = "$target" ] || xdotool windowmove "$GAME_WINDOW" 0 0 windowsize "$GAME_WINDOW" $target
  else
    xdotool windowsize "$GAME_WINDOW" "${step%x*}" "${step#*x}"
  fi
  # The window's size as the X server gave it (a tiny one may be held to a least size).
  wait_screen "$(window_size)"
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended after $step"
  # Frames of the still game are drawn and shown for a while after the change. The window
  # that has the focus goes beneath the game's, which it would cover in fullscreen.
  xdotool windowraise "$GAME_WINDOW"
  sleep 0.5
  expect_shown_whole "after-$step-$((++CHANGES))"
  echo "ok: $step: the game answers, its screen $SCREEN"
}
CHANGES=0
FULLSCREEN=0
# No launch advert over the title: nothing but the window's size changes here.
NO_APP_OPEN='{"appOpen": {"fillRate": 0}}'

# With the focus on another window the game's clock stands still (--pause-when-left), so the
# frame on the window and the one drawn whole for the screenshot are the same frame.
game_start "$2/windowed" "$1" --online --seed 1 --pause-when-left --data-dir "$2/windowed/data" \
  --ads "$NO_APP_OPEN" --config-url "file://$WINDOW_TESTS/short-run.json"
to_title
focus_elsewhere
for step in F11 F11 F11 F11 540x1000 1000x600 64x64 1900x1900 800x800 540x960 F11 F11; do
  change "$step"
done
send_ok '{"quit": true}'
game_finish || fail "the game ended with status $?"

# Launched in fullscreen, the first F11 makes it a window.
game_start "$2/fullscreen" "$1" --online --seed 1 --pause-when-left --fullscreen --data-dir "$2/fullscreen/data" \
  --ads "$NO_APP_OPEN" --config-url "file://$WINDOW_TESTS/short-run.json"
to_title
[ "$(window_size)" = "1920 1920" ] || xdotool windowmove "$GAME_WINDOW" 0 0 windowsize "$GAME_WINDOW" 1920 1920
wait_screen "1920 1920"
focus_elsewhere
FULLSCREEN=1
WINDOWED="540 960"
for step in F11 F11 F11; do
  change "$step"
done
send_ok '{"quit": true}'
game_finish || fail "the game ended with status $?"

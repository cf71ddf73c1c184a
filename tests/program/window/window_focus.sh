#!/usr/bin/env bash
# Leaving the window stops the game's clock: with another window focused the stage's countdown
# stands still well past its whole limit (and the window shows what a frame drawn whole would),
# the pause's cover hides the cards, and once the game window has the focus again the stage
# stays paused until the player resumes it, then runs on to its end.
# Usage (on an X display): window_focus.sh PROGRAM WORK_DIR
set -euo pipefail
source "$(dirname "$0")/drive.sh"
rm -rf "$2"
# The script drives the game, but leaving the window pauses it as in a player's run.
game_start "$2" "$1" --online --seed 1 --pause-when-left --data-dir "$2/data" \
  --config-url "file://$WINDOW_TESTS/short-run.json"
to_title
start_stage
send_ok '{"dump": "SelectPresenter"}'
limit=$(jq -r .stage.timeLimit <<<"$DUMP")
away=$(awk -v l="$limit" 'BEGIN { print l + 2 }')

focus_elsewhere

send_ok '{"dump": "SelectPresenter"}'
before=$(jq -r .t <<<"$ANSWER")

# With the clock still, what the window shows must be the frame drawn whole.
sleep 0.5
expect_shown_whole kept
# Real time well past the stage's whole limit, in which a running countdown would have ended it.
sleep "$away"
send_ok '{"dump": "ConfirmPresenter"}'
after=$(jq -r .t <<<"$ANSWER")
jq -e '[.objects[] | select(.active and (.path | endswith("missPopup")))] | length == 0' <<<"$DUMP" >/dev/null \
  || fail "the stage ended while the window was left"
# A frame or two may pass between the focus moving and the game seeing it.
awk -v b="$before" -v a="$after" 'BEGIN { exit !(a - b < 0.5) }' \
  || fail "game time ran on from $before to $after s while the window was left"
echo "ok: game time $before -> $after s over $away s away"

jq -e '[.cards[] | select(.active and (.covered | not))] | length == 0' <<<"$DUMP" >/dev/null \
  || fail "cards showed while the stage was paused"

# Back to the game: still paused, under the pause's cover, until P resumes it; then the
# countdown runs on and the stage ends in a miss.
xdotool windowfocus --sync "$GAME_WINDOW"
sleep 1
send_ok '{"dump": "SelectPresenter"}'
jq -e '[.objects[] | select(.active and (.path | endswith("pausePanel")))] | length == 1' <<<"$DUMP" >/dev/null \
  || fail "the pause panel went with the focus coming back"
send_ok '{"key": "P"}'
send_ok '{"waitFor": "ConfirmPresenter/missPopup", "timeout": 20}'
resumed=$(jq -r .t <<<"$ANSWER")
awk -v a="$after" -v r="$resumed" 'BEGIN { exit !(r > a) }' || fail "game time did not run on after the focus came back"
echo "ok: the countdown ran on to the miss at $resumed s"
send_ok '{"quit": true}'
game_finish || fail "the game ended with status $?"

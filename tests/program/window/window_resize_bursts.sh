#!/usr/bin/env bash
# The window's edge dragged: bursts of sizes 30-60 ms apart, as a window manager passes them on,
# several rounds on the title, in a stage and during the rewarded video. The game lives through
# every burst (a frame shown in parts over a buffer of another size is an X error that ends it),
# its screen ends the window's size, the window then shows what the frame drawn whole at that
# size is, and the run ends with status 0 and no X error. With "openbox", under that window
# manager (which frames the window and passes the sizes on itself); else on the bare X server.
# Usage (on an X display of 1920 x 1920): window_resize_bursts.sh PROGRAM WORK_DIR [openbox]
set -euo pipefail
source "$(dirname "$0")/drive.sh"
rm -rf "$2"
mkdir -p "$2"
[ "${3:-}" = openbox ] && start_window_manager
# The same waits in every run.
RANDOM=21

# Two stages with the video after the first, none of the interstitials, and a stage long
# enough to be resized in and then answered.
cat >"$2/run.json" <<JSON
{"AndroidTotalStage": 2, "AndroidInterstitialNum": 1000000, "AndroidMovieAdNum": 1, "TimeLimitSeconds": 60000}
JSON

SIZES=(600x900 700x500 300x400 1000x1000 540x960 800x1200 400x300 1200x700 360x640 900x1600)
BURSTS=0

# Three rounds of every size in SIZES, 30-60 ms apart, starting one further along the list each
# burst so that each ends at another size; then the game's screen and what the window shows.
burst() {
  local where=$1 round i size start=$((BURSTS++ % ${#SIZES[@]}))
  for round in 1 2 3; do
    for i in "${!SIZES[@]}"; do
      size=${SIZES[$(((start + i) % ${#SIZES[@]}))]}
      xdotool windowsize "$GAME_WINDOW" "${size%x*}" "${size#*x}"
      sleep "0.0$((30 + RANDOM % 31))"
    done
    kill -0 "$GAME_PID" 2>/dev/null || fail "$where: the game ended in round $round of the resizes"
  done
  # Wholly on the screen, so that a picture of it is all of it.
  xdotool windowmove "$GAME_WINDOW" 0 0
  wait_screen "$(window_size)"
  # With the game's clock still (the focus elsewhere), the frame on the window and the one drawn
  # whole for the screenshot are the same frame.
  focus_elsewhere
  xdotool windowraise "$GAME_WINDOW"
  sleep 0.5
  expect_shown_whole "$where"
  echo "ok: $where: three rounds of resizes lived through, the screen $SCREEN"
  focus_game
}

game_start "$2/run" "$1" --online --seed 1 --pause-when-left --data-dir "$2/data" \
  --ads '{"appOpen": {"fillRate": 0}}' --config-url "file://$2/run.json"
to_title
burst title

send_ok '{"dump": "TitlePresenter"}'
start_stage
send_ok '{"wait": 0.8}'
burst stage
send_ok '{"dump": "SelectPresenter"}'
# A window that lost the focus on the way paused the stage, which stays paused (under its cover)
# until the player goes on.
if jq -e '[.objects[] | select(.active and (.path | endswith("pausePanel")))] | length == 1' <<<"$DUMP" >/dev/null; then
  send_ok '{"key": "Escape"}'
  send_ok '{"dump": "SelectPresenter"}'
fi
if [ "$(jq -r .stage.type <<<"$DUMP")" = 0 ]; then
  target=$(jq -c '.stage.correctSlot as $s | [.cards[] | select(.slot == $s)][0].at' <<<"$DUMP")
else
  target=$(jq -c '[.stage.buttons[] | select(.correct)][0].at' <<<"$DUMP")
fi
send_ok "{\"tap\": $target}"
send_ok '{"waitFor": "ConfirmPresenter/clearPopup/clearButton", "timeout": 15}'
send_ok '{"wait": 1}'
send_ok '{"press": "ConfirmPresenter/clearButton"}'

send_ok '{"waitFor": "NextPresenter/nextMovieAdButton", "timeout": 15}'
wait_interactable NextPresenter/nextMovieAdButton
send_ok '{"press": "NextPresenter/nextMovieAdButton"}'
send_ok '{"wait": 0.3}'
send_ok '{"dump": true}'
[ "$(jq '[.ads[]? | select(.format == "AdRewarded")] | length' <<<"$ANSWER")" -gt 0 ] \
  || fail "no rewarded video after its button: $(jq -c '.ads' <<<"$ANSWER")"
burst rewarded-video
send_ok '{"wait": 7}'
close_adverts press
send_ok '{"waitFor": "NextPresenter/nextButton", "timeout": 15}'

send_ok '{"quit": true}'
game_finish || fail "the game ended with status $?"
! grep -q "X Error" "$2/run/stderr.log" || fail "an X error: $(grep -A3 'X Error' "$2/run/stderr.log")"
echo "ok: bursts of resizes on the title, in a stage and during the video, and the game ended well"

#!/usr/bin/env bash
# The game in a real window, played by clicks sent to the window as a player's mouse would:
# to the title, a network error dialog, one stage of a one-stage run, its clear and the result.
# Pictures of the window are checked for what must be drawn at each step.
# Usage (on an X display): window_play.sh PROGRAM WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/drive.sh"
program=$1
work=$2
rm -rf "$work"

game_start "$work" "$program" --online --seed 1 --data-dir "$work/data" \
  --config-url "file://$here/short-run.json"

# The start-up screen hands over to the title when it is ready, however long that takes here.
send_ok '{"waitFor": "TitlePresenter", "timeout": 60}'
game_window
close_adverts
send_ok '{"waitFor": "TitlePresenter/startButton"}'
send_ok '{"dump": "TitlePresenter"}'
start=$(object_at TitlePresenter/startButton)
grab title
# The start button's plate and lettering, and the row of small buttons under it.
expect_above "title: start button drawn" "$(region_stddev "$work/title.png" "$(around $start 240 80)")" 0.05
expect_above "title: start button green" "$(region_share "$work/title.png" "$(around $start 240 60)" '#3fbf63' 25%)" 0.3
review=$(object_at TitlePresenter/reviewButton)
expect_above "title: review button drawn" "$(region_stddev "$work/title.png" "$(around $review 60 60)")" 0.05

# With no network the information button answers with the error dialog; its text is drawn.
send_ok '{"network": false}'
click $(object_at TitlePresenter/infoButton)
send_ok '{"waitFor": "DialogPresenter/errorDialog/okButton"}'
send_ok '{"wait": 0.5}'
send_ok '{"dump": "DialogPresenter"}'
detail=$(object_at errorDialog/detailText)
ok=$(object_at errorDialog/okButton)
grab dialog
expect_above "dialog: detail text drawn" "$(region_stddev "$work/dialog.png" "$(around $detail 300 80)")" 0.05
expect_above "dialog: OK button drawn" "$(region_stddev "$work/dialog.png" "$(around $ok 160 50)")" 0.05
click $ok
send_ok '{"network": true}'
send_ok '{"wait": 0.5}'
send_ok '{"dump": "DialogPresenter"}'
[ "$(jq '[.objects[] | select(.active and (.path | endswith("errorDialog")))] | length' <<<"$ANSWER")" = 0 ] \
  || fail "the error dialog is still open after its OK was clicked"

# The stage: start, the how-to's OK, then the right answer, all by clicks.
click $start
send_ok '{"waitFor": "SelectPresenter/howToOkButton"}'
send_ok '{"wait": 0.3}'
send_ok '{"dump": "SelectPresenter"}'
click $(object_at SelectPresenter/howToOkButton)
send_ok '{"waitFor": "SelectPresenter/gameTimeBase"}'
# Long enough for the deal to land; the stage's limit is several seconds longer.
send_ok '{"wait": 0.8}'
send_ok '{"dump": "SelectPresenter"}'
stage=$DUMP
grab stage
type=$(jq -r .stage.type <<<"$stage")
if [ "$type" = 0 ]; then
  target=$(jq -r '.stage.correctSlot as $s | .cards[] | select(.slot == $s) | "\(.at[0] | round) \(.at[1] | round)"' <<<"$stage")
else
  target=$(jq -r '[.stage.buttons[] | select(.correct)][0].at | "\(.[0] | round) \(.[1] | round)"' <<<"$stage")
fi
[ -n "$target" ] || fail "no right answer in the dump: $stage"

# The table and its cards: the region the cards span is far from uniform, and a good part of it
# is the white of the card faces.
read -r x0 y0 x1 y1 < <(jq -r '[.cards[] | select(.active and .face >= 0) | .at] |
  "\(map(.[0]) | min | round) \(map(.[1]) | min | round) \(map(.[0]) | max | round) \(map(.[1]) | max | round)"' <<<"$stage")
table="$((x1 - x0 + 60))x$((y1 - y0 + 80))+$((x0 - 30))+$((y0 - 40))"
expect_above "stage: table region varied" "$(region_stddev "$work/stage.png" "$table")" 0.1
expect_above "stage: card faces white" "$(region_share "$work/stage.png" "$table" '#ffffff' 12%)" 0.15
expect_above "stage: table green" "$(region_share "$work/stage.png" "$table" '#2a7a4a' 20%)" 0.02
expect_above "stage: red suits drawn" "$(region_share "$work/stage.png" "$table" '#d02a2a' 20%)" 0.001

click $target
send_ok '{"waitFor": "ConfirmPresenter/clearPopup", "timeout": 15}'
send_ok '{"wait": 0.8}'
send_ok '{"dump": "ConfirmPresenter"}'
grab clear
ribbon=$(object_at clearPopup/Ribbon/Message)
expect_above "clear: ribbon text drawn" "$(region_stddev "$work/clear.png" "$(around $ribbon 240 60)")" 0.1

# The run was one stage long: the between-stage screen leads to the result.
click $(object_at ConfirmPresenter/clearButton)
send_ok '{"waitFor": "NextPresenter/nextButton", "timeout": 15}'
wait_interactable NextPresenter/nextButton
next=$(object_at NextPresenter/nextButton)
title=$(object_at NextPresenter/titleText)
grab next
expect_above "next: title drawn" "$(region_stddev "$work/next.png" "$(around $title 240 50)")" 0.1
expect_above "next: button drawn" "$(region_stddev "$work/next.png" "$(around $next 160 50)")" 0.05
click $next
send_ok '{"waitFor": "ResultPresenter/homeButton", "timeout": 15}'
send_ok '{"wait": 1.5}'
send_ok '{"dump": "ResultPresenter"}'
grab result
jq -e '[.objects[] | select(.active and .text != null and (.path | endswith("correctRateText")))][0].text == "100%"' \
  <<<"$DUMP" >/dev/null || fail "the result does not show 100%"
rate=$(object_at ResultPresenter/correctRateText)
expect_above "result: rate drawn" "$(region_stddev "$work/result.png" "$(around $rate 200 60)")" 0.1
home=$(object_at ResultPresenter/homeButton)
expect_above "result: home button drawn" "$(region_stddev "$work/result.png" "$(around $home 160 50)")" 0.05
send_ok '{"expect": {"pref": "TotalClearCount", "value": 1}}'

click $home
send_ok '{"waitFor": "TitlePresenter/startButton", "timeout": 15}'
send_ok '{"quit": true}'
game_finish || fail "the game ended with status $?"
echo "played to the result and back to the title in a window"

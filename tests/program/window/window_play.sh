#!/usr/bin/env bash
# The game in a real window, played by clicks sent to the window as a player's mouse would:
# to the title, a network error dialog, one stage of a one-stage run, its clear, the result and
# the history opened from it.
# Pictures of the window are checked for what must be drawn at each step.
# Usage (on an X display): window_play.sh PROGRAM WORK_DIR
set -euo pipefail
source "$(dirname "$0")/drive.sh"
rm -rf "$2"
game_start "$2" "$1" --online --seed 1 --data-dir "$2/data" --config-url "file://$WINDOW_TESTS/short-run.json"

to_title
title_dump=$DUMP
grab title
expect_drawn title "start button drawn" TitlePresenter/startButton 240 80 0.05
expect_above "title: start button green" \
  "$(region_share "$GAME_WORK/title.png" "$(around $(object_at TitlePresenter/startButton) 240 60)" '#3fbf63' 25%)" 0.3
expect_drawn title "review button drawn" TitlePresenter/reviewButton 60 60 0.05

# With no network the information button answers with the error dialog; its text is drawn.
send_ok '{"network": false}'
click $(object_at TitlePresenter/infoButton)
send_ok '{"waitFor": "DialogPresenter/errorDialog/okButton"}'
send_ok '{"wait": 0.5}'
send_ok '{"dump": "DialogPresenter"}'
grab dialog
expect_drawn dialog "detail text drawn" errorDialog/detailText 300 80 0.05
expect_drawn dialog "OK button drawn" errorDialog/okButton 160 50 0.05
click $(object_at errorDialog/okButton)
send_ok '{"network": true}'
send_ok '{"wait": 0.5}'
send_ok '{"dump": "DialogPresenter"}'
[ "$(jq '[.objects[] | select(.active and (.path | endswith("errorDialog")))] | length' <<<"$DUMP")" = 0 ] \
  || fail "the error dialog is still open after its OK was clicked"

# The stage, then the right answer, all by clicks.
DUMP=$title_dump
start_stage
# Long enough for the deal to land; the stage's limit is several seconds longer.
send_ok '{"wait": 0.8}'
send_ok '{"dump": "SelectPresenter"}'
stage=$DUMP
grab stage
if [ "$(jq -r .stage.type <<<"$stage")" = 0 ]; then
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
expect_above "stage: table region varied" "$(region_stddev "$GAME_WORK/stage.png" "$table")" 0.1
expect_above "stage: card faces white" "$(region_share "$GAME_WORK/stage.png" "$table" '#ffffff' 12%)" 0.15
expect_above "stage: table green" "$(region_share "$GAME_WORK/stage.png" "$table" '#2a7a4a' 20%)" 0.02
expect_above "stage: red suits drawn" "$(region_share "$GAME_WORK/stage.png" "$table" '#d02a2a' 20%)" 0.001

click $target
send_ok '{"waitFor": "ConfirmPresenter/clearPopup", "timeout": 15}'
send_ok '{"wait": 0.8}'
send_ok '{"dump": "ConfirmPresenter"}'
grab clear
expect_drawn clear "ribbon text drawn" clearPopup/Ribbon/Message 240 60 0.1

# The run was one stage long: the between-stage screen leads to the result.
click $(object_at ConfirmPresenter/clearButton)
send_ok '{"waitFor": "NextPresenter/nextButton", "timeout": 15}'
wait_interactable NextPresenter/nextButton
grab next
expect_drawn next "title drawn" NextPresenter/titleText 240 50 0.1
expect_drawn next "button drawn" NextPresenter/nextButton 160 50 0.05
click $(object_at NextPresenter/nextButton)
send_ok '{"waitFor": "ResultPresenter/homeButton", "timeout": 15}'
send_ok '{"wait": 1.5}'
send_ok '{"dump": "ResultPresenter"}'
grab result
jq -e '[.objects[] | select(.active and .text != null and (.path | endswith("correctRateText")))][0].text == "100%"' \
  <<<"$DUMP" >/dev/null || fail "the result does not show 100%"
expect_drawn result "rate drawn" ResultPresenter/correctRateText 200 60 0.1
expect_drawn result "home button drawn" ResultPresenter/homeButton 160 50 0.05
send_ok '{"expect": {"pref": "TotalClearCount", "value": 1}}'

# The history from the result's button: the run just played is its one point, drawn on the
# chart; closing it gives the same result back.
click $(object_at ResultPresenter/historyButton)
send_ok '{"waitFor": "HistoryPresenter/closeButton", "timeout": 15}'
send_ok '{"wait": 1}'
send_ok '{"dump": "HistoryPresenter"}'
grab history
jq -e '.history.runs == 1 and (.history.points | length) == 1 and .history.points[0].age == .history.bestAge' \
  <<<"$DUMP" >/dev/null || fail "the history does not show the run just played: $(jq -c .history <<<"$DUMP")"
expect_drawn history "chart drawn" HistoryPresenter/chart/ground 360 170 0.02
expect_drawn history "title drawn" HistoryPresenter/titleText 300 50 0.1
expect_above "history: the day's point red" \
  "$(region_share "$GAME_WORK/history.png" "$(around $(object_at HistoryPresenter/chartPoint0) 16 16)" '#e5484f' 25%)" 0.2
click $(object_at HistoryPresenter/closeButton)
send_ok '{"waitFor": "ResultPresenter/homeButton", "timeout": 15}'
send_ok '{"wait": 1.2}'
wait_interactable ResultPresenter/homeButton

click $(object_at ResultPresenter/homeButton)
send_ok '{"waitFor": "TitlePresenter/startButton", "timeout": 15}'
send_ok '{"quit": true}'
game_finish || fail "the game ended with status $?"
echo "played to the result and back to the title in a window"

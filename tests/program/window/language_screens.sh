#!/usr/bin/env bash
# Every screen, dialog and advert of the game in the language the environment chooses, driven by
# the automation's presses: the start-up screen, the launch advert, the title, the points
# portal, the network dialog, the how-to panel, a stage and its pause panel, its miss and retry
# popups, the clear popup with its rectangle advert, the between-stage screen with its
# interstitial and the rewarded video, the result; and, in launches of their own, the continue
# and update dialogs.
# On each, the renderer's text layout measures every label against its rectangle and the plate
# or panel it sits on ("textFit"): none may run over; and the layout holds at the window's size
# (layout-check.jq: everything inside the window, the adverts in the play area and off the
# buttons and the cards in play, a banner where the screen has one). In English no label may hold a Japanese
# character; in Japanese every text must be exactly EXPECTED's (path, a tab, the text as JSON).
# In a window, a picture of each screen is written to WORK_DIR/NAME.png.
# Usage: language_screens.sh PROGRAM WORK_DIR headless|window en|ja [EXPECTED]
# (LANGUAGE_TEST_ARGS: more flags for the program, such as "--lang en" or "--screen 1280x720";
# RESIZE_TO=WxH, headless: the screen takes that size once the title is up, with every advert of
# the launch made at the size before, as a window dragged, maximised or made fullscreen)
set -euo pipefail
source "$(dirname "$0")/drive.sh"
program=$1 work=$2 mode=$3 language=$4 expected=${5:-}
rm -rf "$work"
mkdir -p "$work"
mode_args=()
[ "$mode" = headless ] && mode_args=(--headless)
# More flags for every launch, such as --lang.
read -r -a extra_args <<<"${LANGUAGE_TEST_ARGS:-}"
mode_args+=("${extra_args[@]}")
: >"$work/texts.tsv"

# The screens that show a banner along the bottom (under a launch advert it waits for its close).
BANNER_SCREENS="title points-portal network-dialog how-to stage result history continue-dialog update-dialog"

# Hiragana, katakana, kanji, the Japanese punctuation and the full-width forms.
JAPANESE='[\p{Hiragana}\p{Katakana}\p{Han}\x{3000}-\x{303F}\x{FF01}-\x{FF5E}]'

check() {
  local name=$1
  send_ok '{"textFit": true}'
  local fit=$ANSWER
  echo "$fit" >"$work/$name.fit.json"
  jq -r '.labels[] | "\(.path)\t\(.text | tojson)"' <<<"$fit" >>"$work/texts.tsv"
  local over
  over=$(jq -r '[.labels[] | select(.fits | not) | "\(.path) \(.text | tojson) \(.textSize) in \(.size)"] | .[]' <<<"$fit")
  [ -z "$over" ] || fail "$name: text runs over its rectangle or plate: $over"
  if [ "$language" = en ]; then
    local japanese
    japanese=$(jq -r --arg re "$JAPANESE" '[.labels[] | select(.text | test($re)) | "\(.path) \(.text | tojson)"] | .[]' <<<"$fit")
    [ -z "$japanese" ] || fail "$name: Japanese on an English screen: $japanese"
    # The dump's view as well: every label it lists that can show, whatever its size.
    send_ok '{"dump": true}'
    japanese=$(jq -r --arg re "$JAPANESE" \
      '[.objects[] | select(.active and .text != null and (.text | test($re))) | "\(.path) \(.text | tojson)"] | .[]' <<<"$DUMP")
    [ -z "$japanese" ] || fail "$name: Japanese in the dump of an English screen: $japanese"
  fi
  send_ok '{"dump": true}'
  echo "$DUMP" >"$work/$name.dump.json"
  local banner=false broken
  case " $BANNER_SCREENS " in *" $name "*) banner=true ;; esac
  broken=$(jq -r --argjson banner "$banner" -f "$WINDOW_TESTS/layout-check.jq" <<<"$DUMP")
  [ -z "$broken" ] || fail "$name at $(jq -c .screen <<<"$DUMP"): $broken"
  if [ "$mode" = window ]; then
    send_ok "{\"screenshot\": \"$work/$name.png\"}"
  fi
  echo "ok: $name ($(jq '.labels | length' <<<"$fit") labels)"
}

answer_right() {
  send_ok '{"wait": 0.8}'
  send_ok '{"dump": "SelectPresenter"}'
  local target
  if [ "$(jq -r .stage.type <<<"$DUMP")" = 0 ]; then
    target=$(jq -c '.stage.correctSlot as $s | [.cards[] | select(.slot == $s)][0].at' <<<"$DUMP")
  else
    target=$(jq -c '[.stage.buttons[] | select(.correct)][0].at' <<<"$DUMP")
  fi
  [ "$target" != null ] || fail "no right answer in the dump: $DUMP"
  send_ok "{\"tap\": $target}"
}

game_start "$work/run" "$program" "${mode_args[@]}" --online --seed 3 --data-dir "$work/data" \
  --config-url "file://$WINDOW_TESTS/language-run.json"
# A fixed day, so the history's dates read the same in every run.
send_ok '{"clock": "2027-01-02T10:00:00+09:00"}'
send_ok '{"wait": 0.1}'
check startup
send_ok '{"waitFor": "TitlePresenter", "timeout": 60}'
send_ok '{"dump": true}'
if [ "$(jq '[.ads[]?] | length' <<<"$ANSWER")" -gt 0 ]; then
  send_ok '{"wait": 0.5}'
  check launch-advert
fi
close_adverts press
send_ok '{"waitFor": "TitlePresenter/startButton"}'
if [ -n "${RESIZE_TO:-}" ]; then
  send_ok "{\"screen\": [${RESIZE_TO%x*}, ${RESIZE_TO#*x}]}"
fi
send_ok '{"wait": 1}'
check title

# An interstitial may come first; the portal opens once it is closed.
send_ok '{"press": "TitlePresenter/rakutenButton"}'
send_ok '{"wait": 1}'
close_adverts press
send_ok '{"waitFor": "rewardPortal/panel"}'
check points-portal
send_ok '{"press": "rewardPortal/closeButton"}'

send_ok '{"network": false}'
send_ok '{"press": "TitlePresenter/infoButton"}'
send_ok '{"waitFor": "DialogPresenter/errorDialog/okButton"}'
send_ok '{"wait": 0.5}'
check network-dialog
send_ok '{"press": "errorDialog/okButton"}'
send_ok '{"network": true}'
send_ok '{"wait": 0.5}'

send_ok '{"press": "TitlePresenter/startButton"}'
send_ok '{"waitFor": "SelectPresenter/howToOkButton"}'
send_ok '{"wait": 0.5}'
check how-to
send_ok '{"press": "SelectPresenter/howToOkButton"}'
send_ok '{"waitFor": "SelectPresenter/gameTimeBase"}'
send_ok '{"wait": 1}'
check stage
# The pause panel over the stage.
send_ok '{"key": "P"}'
send_ok '{"wait": 0.5}'
check pause
send_ok '{"key": "P"}'

# Left to run out of time: the miss, then the retry popup.
send_ok '{"waitFor": "ConfirmPresenter/missPopup/missButton", "timeout": 30}'
send_ok '{"wait": 1}'
check miss
send_ok '{"press": "ConfirmPresenter/missButton"}'
send_ok '{"waitFor": "ConfirmPresenter/retryPopup/retryButton", "timeout": 15}'
send_ok '{"wait": 1}'
check retry
send_ok '{"press": "ConfirmPresenter/retryButton"}'
send_ok '{"waitFor": "SelectPresenter/gameTimeBase", "timeout": 15}'
answer_right
send_ok '{"waitFor": "ConfirmPresenter/clearPopup/clearButton", "timeout": 15}'
send_ok '{"wait": 1}'
check clear
send_ok '{"press": "ConfirmPresenter/clearButton"}'

# The between-stage screen: an interstitial over it first, then the button to the video.
send_ok '{"waitFor": "NextPresenter", "timeout": 15}'
send_ok '{"wait": 1}'
send_ok '{"dump": true}'
if [ "$(jq '[.ads[]?] | length' <<<"$ANSWER")" -gt 0 ]; then
  check interstitial
fi
close_adverts press
send_ok '{"waitFor": "NextPresenter/nextMovieAdButton", "timeout": 15}'
wait_interactable NextPresenter/nextMovieAdButton
check next
send_ok '{"press": "NextPresenter/nextMovieAdButton"}'
send_ok '{"wait": 1.5}'
check rewarded-video
send_ok '{"wait": 6}'
check rewarded-video-done
close_adverts press
# Watched: the plain next button leads on.
send_ok '{"waitFor": "NextPresenter/nextButton", "timeout": 15}'
wait_interactable NextPresenter/nextButton
send_ok '{"press": "NextPresenter/nextButton"}'

# Stage 2, the last: the between-stage screen leads to the result.
send_ok '{"waitFor": "SelectPresenter/gameTimeBase", "timeout": 15}'
answer_right
send_ok '{"waitFor": "ConfirmPresenter/clearPopup/clearButton", "timeout": 15}'
send_ok '{"wait": 1}'
send_ok '{"press": "ConfirmPresenter/clearButton"}'
send_ok '{"waitFor": "NextPresenter", "timeout": 15}'
send_ok '{"wait": 1}'
close_adverts press
check before-result
send_ok '{"dump": "NextPresenter"}'
if [ "$(jq '[.objects[] | select(.active and (.path | endswith("/nextMovieAdButton")))] | length' <<<"$DUMP")" -gt 0 ]; then
  wait_interactable NextPresenter/nextMovieAdButton
  send_ok '{"press": "NextPresenter/nextMovieAdButton"}'
  send_ok '{"wait": 7}'
  close_adverts press
fi
send_ok '{"waitFor": "NextPresenter/nextButton", "timeout": 15}'
wait_interactable NextPresenter/nextButton
send_ok '{"press": "NextPresenter/nextButton"}'
send_ok '{"waitFor": "ResultPresenter/homeButton", "timeout": 15}'
send_ok '{"wait": 2}'
check result
# The run just recorded, on the history screen opened from the result.
send_ok '{"press": "ResultPresenter/historyButton"}'
send_ok '{"waitFor": "HistoryPresenter/closeButton", "timeout": 15}'
send_ok '{"wait": 1}'
check history
send_ok '{"quit": true}'
game_finish || fail "the game ended with status $?"

# A run saved at stage 5 in an earlier session: start asks whether to continue it.
game_start "$work/saved-run" "$program" "${mode_args[@]}" --online --seed 3 --data-dir "$work/saved-data"
send_ok '{"setPref": {"StageNumber": 5}}'
send_ok '{"quit": true}'
game_finish || fail "the game ended with status $?"
game_start "$work/continue-run" "$program" "${mode_args[@]}" --online --seed 3 --data-dir "$work/saved-data"
send_ok '{"waitFor": "TitlePresenter", "timeout": 60}'
close_adverts press
send_ok '{"waitFor": "TitlePresenter/startButton"}'
send_ok '{"wait": 1}'
send_ok '{"press": "TitlePresenter/startButton"}'
send_ok '{"waitFor": "DialogPresenter/RetryDialog/yesButton", "timeout": 15}'
send_ok '{"wait": 0.5}'
check continue-dialog
send_ok '{"quit": true}'
game_finish || fail "the game ended with status $?"

# A newer version asked for by the operator: the update dialog over the title.
cat >"$work/update.json" <<JSON
{"AndroidUpdateVersion": "99.0.0"}
JSON
game_start "$work/update-run" "$program" "${mode_args[@]}" --online --seed 3 --data-dir "$work/update-data" \
  --config-url "file://$work/update.json"
send_ok '{"waitFor": "TitlePresenter", "timeout": 60}'
close_adverts press
send_ok '{"waitFor": "DialogPresenter/errorDialog/okButton", "timeout": 15}'
send_ok '{"wait": 1}'
check update-dialog
send_ok '{"quit": true}'
game_finish || fail "the game ended with status $?"

if [ -n "$expected" ]; then
  sort -u "$work/texts.tsv" >"$work/texts-sorted.tsv"
  diff -u "$expected" "$work/texts-sorted.tsv" || fail "the texts differ from $expected"
fi
echo "every screen checked in $language"

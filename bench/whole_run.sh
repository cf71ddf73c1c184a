#!/usr/bin/env bash
# A whole run of 200 stages played by the bot, headless, with a quarter of first answers wrong:
# wall time, peak memory and the busiest frame, over several runs.
#
# The configuration document turns the advert pacing off (an interstitial and a rewarded video
# are never due), so that the run measures the game rather than waiting on adverts.
#
#   bench/whole_run.sh [build-dir] [repetitions]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
repetitions="${2:-5}"
config="file://$here/no-advert-pacing.json"

for i in $(seq 1 "$repetitions"); do
  data="$(mktemp -d)"
  stats="$(mktemp)"
  summary="$(/usr/bin/time -f '%e %M' -o "$stats" "$build/oddcard" --headless --autoplay --miss-rate 0.25 \
    --seed "$i" --data-dir "$data" --config-url "$config" 2>/dev/null | tail -n 1)"
  read -r wall rss < "$stats"
  busiest="$(printf '%s' "$summary" | sed -n 's/.*"busiestFrameMs":\([0-9.]*\).*/\1/p')"
  stages="$(printf '%s' "$summary" | sed -n 's/.*"stages":\([0-9]*\).*/\1/p')"
  printf 'run %d: stages %s, wall %s s, peak %s MB, busiest frame %s ms\n' \
    "$i" "$stages" "$wall" "$((rss / 1024))" "$busiest"
  rm -rf "$data" "$stats"
done

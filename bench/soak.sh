#!/usr/bin/env bash
# Soak: many whole runs of 200 stages by the bot in one headless process, with adverts that
# fail most loads (forced error codes, low fill rates), so the retries and network switches run
# thousands of times. Rewarded videos fill more often: the between-stage screen insists on one,
# and the bot stops after a few empty presses. Prints each run's peak resident memory and fails when the last runs
# need clearly more than the early ones (a leak grows run over run; a cache fills once).
#
#   bench/soak.sh [--short] [build-dir]     50 runs; --short: 6 runs (for CI)
#
# The timers left waiting after each run are checked by the fault tests (AdSoak); under the
# sanitized build the same short session is the leak check.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
runs=50
if [ "${1:-}" = "--short" ]; then
  runs=6
  shift
fi
build="${1:-$here/../build}"
profile='{"latency": 0.5, "rewardCountdown": 2,
  "banner": {"fillRate": 0.3, "directError": 3}, "rectangle": {"fillRate": 0.2, "mediationError": 204},
  "interstitial": {"fillRate": 0.3, "directError": 5}, "rewarded": {"fillRate": 0.8},
  "appOpen": {"fillRate": 0.2}}'

data="$(mktemp -d)"
errors="$data/stderr.txt"
trap 'rm -rf "$data"' EXIT
start=$SECONDS
"$build/oddcard" --headless --autoplay --runs "$runs" --miss-rate 0.2 --seed 11 --ads "$profile" \
  --data-dir "$data" >"$data/summary.txt" 2>"$errors" &
pid=$!

# Peak resident memory (kB) of each run, sampled while it plays.
peaks=()
peak=0
finished=0
take_finished_runs() {
  local done_now
  done_now="$(grep -c 'autoplay: run [0-9]* finished' "$errors" || true)"
  while [ "$finished" -lt "$done_now" ]; do
    finished=$((finished + 1))
    peaks+=("$peak")
    printf 'run %d: peak %d MB\n' "$finished" "$((peak / 1024))"
    peak=0
  done
}
while kill -0 "$pid" 2>/dev/null; do
  rss="$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true)"
  if [ -n "$rss" ] && [ "$rss" -gt "$peak" ]; then
    peak=$rss
  fi
  take_finished_runs
  # A short run lasts a fraction of a second: a coarser step can miss a run whole.
  sleep 0.02
done
wait "$pid" || { echo "the program failed:"; tail -n 20 "$errors"; exit 1; }
# The last run ends with the process, between two samples.
take_finished_runs
tail -n 1 "$data/summary.txt"
echo "wall: $((SECONDS - start)) s"

if [ "${#peaks[@]}" -lt "$runs" ]; then
  echo "only ${#peaks[@]} of $runs runs finished"
  exit 1
fi
# The first run warms the caches (textures, sounds, fonts); the second is the reference.
reference=${peaks[1]}
# The last sampled run: the final one may end with the process before a sample lands in it.
last=0
for ((i = runs - 1; i >= 2 && last == 0; i--)); do
  last=${peaks[$i]}
  last_run=$((i + 1))
done
if [ "$reference" -eq 0 ] || [ "$last" -eq 0 ]; then
  echo "the runs ended between samples: no peak to compare"
  exit 1
fi
allowed=$((reference + reference / 10 + 4096))
if [ "$last" -gt "$allowed" ]; then
  echo "memory grows run over run: run 2 peaked at $((reference / 1024)) MB, run $last_run at $((last / 1024)) MB"
  exit 1
fi
echo "memory flat: run 2 peaked at $((reference / 1024)) MB, run $last_run at $((last / 1024)) MB"

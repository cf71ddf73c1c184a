#!/usr/bin/env bash
# Time from process start to the title screen taking presses, headless on the real clock:
# once with the bundled configuration document, once with the same document served by a local
# HTTP server. The launch's own waits (0.25 s settle, the fetch, at least 0.45 s of ad start-up,
# the 0.5 s cover) put a floor of about 1.2 s under it.
#
# The launch advert is switched off (its unit id emptied in a copy of the bundled document): it
# waits on the network and on the player closing it, which is not the game's own time.
#
#   bench/launch_to_title.sh [build-dir] [repetitions]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
repetitions="${2:-5}"
served="$(mktemp -d)"
document="$served/remote.json"
sed 's/"AndroidMaxAppOpen": *"[^"]*"/"AndroidMaxAppOpen": ""/' "$here/../assets/Config/remote.json" > "$document"
script="$(mktemp)"
printf '%s\n' '{"waitFor": "TitlePresenter/startButton", "timeout": 15}' '{"quit": true}' > "$script"

server_pid=""
cleanup() {
  rm -f "$script"
  rm -rf "$served"
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# One launch; prints the wall seconds at which the title answered.
launch() {
  local url="$1" data
  data="$(mktemp -d)"
  "$build/oddcard" --headless --realtime --seed 1 --data-dir "$data" \
    --config-url "$url" --script "$script" 2>/dev/null |
    sed -n '1s/.*"wall":\([0-9.]*\).*/\1/p'
  rm -rf "$data"
}

measure() {
  local label="$1" url="$2" times=()
  for _ in $(seq 1 "$repetitions"); do times+=("$(launch "$url")"); done
  printf '%s\n' "${times[@]}" | sort -n | awk -v label="$label" '
    { v[NR] = $1 } END { printf "%-24s min %.3f s  median %.3f s  max %.3f s\n", label, v[1], v[int((NR + 1) / 2)], v[NR] }'
}

measure "bundled document" "file://$document"
if command -v python3 >/dev/null; then
  port=$((20000 + RANDOM % 20000))
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$(dirname "$document")" >/dev/null 2>&1 &
  server_pid=$!
  for _ in $(seq 1 50); do
    curl -sf "http://127.0.0.1:$port/remote.json" >/dev/null && break
    sleep 0.1
  done
  measure "local HTTP server" "http://127.0.0.1:$port/remote.json"
else
  echo "python3 is not installed: the local HTTP server run is skipped"
fi

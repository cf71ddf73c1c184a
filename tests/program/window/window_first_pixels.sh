#!/usr/bin/env bash
# The first pixels a player sees of the game's window are the game's: the window is read back
# from the X server every millisecond or so from the moment it maps (bench/window/first_pixels),
# and not one read may be all black, before the first frame or after it. Bare X: under a window
# manager the window that maps is the manager's frame.
#
#   window_first_pixels.sh PROGRAM FIRST_PIXELS WORK_DIR
set -euo pipefail
program=$1
reader=$2
work=$3
if [ ! -x "$reader" ]; then
  echo "SKIP: $reader is not built (the benchmarks are off)"
  exit 77
fi
mkdir -p "$work"
for launch in 1 2 3; do
  rm -rf "$work/data"
  seen=$("$reader" --watch 600 -- "$program" --seed 1 --data-dir "$work/data" 2>>"$work/stderr.log")
  echo "launch $launch: $seen"
  read -r _ _ _ drawn _ _ _ _ _ blackBefore _ blackAfter <<<"$seen"
  if [ "$drawn" = -1 ] || [ "$blackBefore" != 0 ] || [ "$blackAfter" != 0 ]; then
    echo "FAIL: launch $launch showed an all-black window: $seen" >&2
    exit 1
  fi
done
echo "ok: three launches, never a black window"

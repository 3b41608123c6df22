#!/usr/bin/env bash
# Starts the real program on an X server (Xvfb), checks that its window appears with
# its title, then asks it to close (SIGTERM arrives as a quit request) and checks that
# it stops cleanly with exit code 0.
set -u
program="$1"
if ! command -v xvfb-run >/dev/null || ! command -v xwininfo >/dev/null; then
  echo "xvfb-run or xwininfo missing"; exit 1
fi
export XDG_DATA_HOME="$(mktemp -d)"
unset SDL_VIDEODRIVER SDL_AUDIODRIVER
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  "$0" & pid=$!
  found=0
  for i in $(seq 1 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"Quillmere 7\""; then found=1; break; fi
    sleep 0.1
  done
  sleep 0.5
  kill -0 $pid 2>/dev/null || { echo "program ended on its own"; exit 1; }
  kill -TERM $pid
  wait $pid; rc=$?
  [ $found = 1 ] || { echo "no window titled Quillmere 7"; exit 1; }
  [ $rc = 0 ] || { echo "exit code $rc"; exit 1; }
  echo "window seen, clean exit"
' "$program"

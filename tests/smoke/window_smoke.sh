#!/usr/bin/env bash
# Starts the real program on an X server (Xvfb) without a window manager, on a screen
# smaller than the game's canvas, checks that its window appears with its title, that
# it covers the screen (the program asks for full screen, which no window manager
# carries out here, so the window takes the screen itself) and that the logo screen's
# first picture is fitted into it and centred, then asks it to close (SIGTERM arrives
# as a quit request) and checks that it stops cleanly with exit code 0.
#
#   window_smoke.sh PROGRAM PICTURE_CHECK LOGO_PICTURE
set -u
program="$1"
check="$2"
logo="$3"
if ! command -v xvfb-run >/dev/null || ! command -v xwininfo >/dev/null; then
  echo "xvfb-run or xwininfo missing"; exit 1
fi
export XDG_DATA_HOME="$(mktemp -d)"
unset SDL_VIDEODRIVER SDL_AUDIODRIVER
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$0" & pid=$!
  found=0
  for i in $(seq 1 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"Quillmere 7\""; then found=1; break; fi
    sleep 0.1
  done
  centred=1
  [ $found = 1 ] && { "$1" "$2" 20 || centred=0; }
  geometry=$(xwininfo -name "Quillmere 7" 2>/dev/null | awk -F: "/Absolute upper-left|Width|Height/ {printf \"%d \", \$2}")
  kill -0 $pid 2>/dev/null || { echo "program ended on its own"; exit 1; }
  kill -TERM $pid
  wait $pid; rc=$?
  [ $found = 1 ] || { echo "no window titled Quillmere 7"; exit 1; }
  [ "$geometry" = "0 0 1280 800 " ] || { echo "the window does not cover the screen: x y width height $geometry"; exit 1; }
  [ $centred = 1 ] || { echo "the logo screen is not centred in the window"; exit 1; }
  [ $rc = 0 ] || { echo "exit code $rc"; exit 1; }
  echo "window seen covering the screen, logo fitted and centred, clean exit"
' "$program" "$check" "$logo"

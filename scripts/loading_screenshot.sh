#!/usr/bin/env bash
# Makes docs/loading_screen.png: builds, runs the headless test that holds the
# loading screen's preload mid-way and takes the engine's snapshot (BMP), and turns
# that into a PNG with our tools/snapshot/bmp_to_png.
#   scripts/loading_screenshot.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
bash "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
shot="$(mktemp --suffix=.bmp)"
trap 'rm -f "$shot"' EXIT
QM7_LOADING_SHOT="$shot" "$build/tests/game_tests" --gtest_filter='LogoAndLoading.SnapshotOfTheLoadingScreenMidWay'
mkdir -p "$here/docs"
"$build/tools/bmp_to_png" "$shot" "$here/docs/loading_screen.png"
echo "wrote docs/loading_screen.png"

#!/usr/bin/env bash
# Sets up the machine, builds and runs every test headless: once in a normal build,
# once with AddressSanitizer and UndefinedBehaviorSanitizer; then the video tests
# with ThreadSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
jobs="$(nproc)"

echo "== normal build =="
bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$here/build" && ctest --output-on-failure -j"$jobs")

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build =="
bash "$here/scripts/build.sh" "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKILN_SANITIZE=ON
# LeakSanitizer's stop-the-world at process exit has crashed now and then on a
# heavily loaded machine ("Tracer caught signal 11") after a test had passed; a test
# that fails is run once more, and only a second failure fails the run.
(cd "$here/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" -E '^smoke\.' --repeat until-pass:2)

# The video decoder's threads against the main thread, under ThreadSanitizer. Only
# the video tests run here: most write frames into memory textures, and the one on an
# engine texture switches GL submission off, so no GL driver work (whose threads are
# not instrumented) takes part and no suppression file is needed.
echo "== ThreadSanitizer build (video tests) =="
bash "$here/scripts/build.sh" "$here/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DKILN_TSAN=ON
(cd "$here/build-tsan" && TSAN_OPTIONS="halt_on_error=1" \
  ctest --output-on-failure -j"$jobs" -R '^(FilterGraphTest|VideoSpriteTest|CopyVideoFrame)\.|^VideoTextureGL\.CopyAndDraw')

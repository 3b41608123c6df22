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
# LeakSanitizer's scan at exit has crashed now and then in its tracer ("Tracer caught
# signal 11") after a GL test had passed: GCC 12's runtime guesses the bounds of a
# dynamic TLS block from the 16 bytes before it when the block starts 16 bytes into a
# page, and there it reads the allocator's own chunk header. The only library here with
# dynamic TLS is the LLVM that Mesa's software rasteriser loads; preloaded, its TLS is
# part of the static TLS and never guessed at.
preload="$(gcc -print-file-name=libasan.so)"
for driver in /usr/lib/*/dri/swrast_dri.so /usr/lib/*/dri/kms_swrast_dri.so; do
  [ -e "$driver" ] || continue
  llvm="$(ldd "$driver" | awk '/libLLVM/ {print $3; exit}')"
  [ -n "$llvm" ] && preload="$preload $llvm" && break
done
(cd "$here/build-asan" && LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" -E '^smoke\.')

# The video decoder's threads against the main thread, under ThreadSanitizer. Only
# the video tests run here: most write frames into memory textures, and the one on an
# engine texture switches GL submission off, so no GL driver work (whose threads are
# not instrumented) takes part and no suppression file is needed.
echo "== ThreadSanitizer build (video tests) =="
bash "$here/scripts/build.sh" "$here/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DKILN_TSAN=ON
(cd "$here/build-tsan" && TSAN_OPTIONS="halt_on_error=1" \
  ctest --output-on-failure -j"$jobs" -R '^(FilterGraphTest|VideoSpriteTest|CopyVideoFrame)\.|^VideoTextureGL\.CopyAndDraw')

#!/usr/bin/env bash
# Configures and builds into ./build (or $ORVEL_BUILD_DIR). Options given here
# (e.g. -DORVEL_SANITIZE=ON) are passed to cmake; the build directory is
# configured again whenever there are any, and the first time.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ORVEL_BUILD_DIR:-build}
if [ $# -gt 0 ] || [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${ORVEL_BUILD_TYPE:-RelWithDebInfo}" "$@"
fi
cmake --build "$BUILD_DIR" -j"$(nproc)"

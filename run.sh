#!/usr/bin/env bash
# Installs what is missing, builds incrementally and starts Tunelark.
# Without a display, the program runs inside a virtual X server (Xvfb).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j2 --target tunelark
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$BUILD_DIR/bin/tunelark" "$@"
fi
exec "$BUILD_DIR/bin/tunelark" "$@"

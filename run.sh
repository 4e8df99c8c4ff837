#!/usr/bin/env bash
# Installs what is missing, builds incrementally and starts Tunelark.
# Without a display, the program runs headless with its remote control switched on and prints the
# address to open in a browser.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j2 --target tunelark
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  QT_QPA_PLATFORM=offscreen TUNELARK_HEADLESS=1 exec "$BUILD_DIR/bin/tunelark" "$@"
fi
exec "$BUILD_DIR/bin/tunelark" "$@"

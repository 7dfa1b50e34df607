#!/usr/bin/env bash
# Starts Verandel: installs what is missing and builds the program alone (the tests are
# built by ./test.sh).
set -euo pipefail
cd "$(dirname "$0")"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
  echo "No display found: run it under a virtual X server with  xvfb-run ./run.sh" >&2
  exit 1
fi
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build build -j"$(nproc)" --target verandel
exec ./build/app/verandel "$@"

#!/usr/bin/env bash
# Installs what is missing, builds, and starts Verandel.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
  echo "No display found: run it under a virtual X server with  xvfb-run ./run.sh" >&2
  exit 1
fi
exec ./build/app/verandel "$@"

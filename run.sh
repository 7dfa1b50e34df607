#!/usr/bin/env bash
# Starts Verandel: installs what is missing and builds the program alone (the tests are
# built by ./test.sh).
set -euo pipefail
cd "$(dirname "$0")"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
  echo "No display found: run it under a virtual X server, xvfb-run ./run.sh (Debian package xvfb)" >&2
  exit 1
fi
./scripts/install-deps.sh
# The program alone, without the tests and their packages (./test.sh builds those).
cmake --preset default -DVERANDEL_TESTS=OFF >/dev/null
if [[ ! -x build/app/verandel ]]; then
  echo "Building Verandel: the first build takes one to two minutes on 2 cores, later ones only what changed."
fi
cmake --build build -j"$(nproc)" --target verandel
exec ./build/app/verandel "$@"

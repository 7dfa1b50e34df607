#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
set -uo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh || exit 1
jobs=$(nproc)
status=0

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build -j"$jobs" || exit 1

# One instrumented tree (clang, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer's
# coverage) for the sanitizer tests of core, platform and components and the fuzz targets.
cmake --preset san >/dev/null || exit 1
cmake --build build-san -j"$jobs" --target sanitized fuzz_targets || exit 1

echo "== sanitizer tests (core, platform, components) =="
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-san -L sanitize --output-on-failure -j"$jobs" || status=1

if [[ -x scripts/fuzz-smoke.sh ]]; then
  echo "== fuzzing (bounded) =="
  ./scripts/fuzz-smoke.sh || status=1
fi

echo "== benchmark smoke run (no goals checked) =="
BENCH_BUILD=build ./scripts/bench.sh --quick || status=1

echo "== all tests =="
ctest --test-dir build --output-on-failure -j"$jobs" || status=1

# The Windows build and its tests under Wine, where the Windows toolchain is at hand.
toolchains=$(realpath -m "${VERANDEL_TOOLCHAINS:-../shared/toolchains}")
if [[ -d $toolchains/qt6-mingw ]]; then
  echo "== Windows build and tests under Wine =="
  ./scripts/windows-test.sh || status=1
else
  echo "== skipped the Windows part: no Windows toolchain at $toolchains =="
fi
exit $status

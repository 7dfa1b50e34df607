#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, then prints how long each part took.
# Two build trees (HACKING.md): build/ for the program, all tests and the benchmark smoke run,
# build-san/ (clang, instrumented) for the sanitizer tests and the fuzzing pass. Where the
# Windows toolchain is at hand, the Windows build runs beside them at the lowest priority, on
# the cores' idle time only, and its tests under Wine follow at the end.
set -uo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
status=0
started=$SECONDS
times=()
# part <name> <command...>: runs one part and notes its time (and a failure).
part() {
  local name=$1 from=$SECONDS rc
  shift
  echo "== $name =="
  "$@"
  rc=$?
  times+=("$(printf '%-44s %5d s%s' "$name" $((SECONDS - from)) "$( ((rc)) && echo '   FAILED')")")
  return $rc
}
summary() {
  echo "== times ($jobs cores) =="
  printf '%s\n' "${times[@]}"
  printf '%-44s %5d s\n' "whole run" $((SECONDS - started))
}

part "packages" ./scripts/install-deps.sh || exit 1

toolchains=$(realpath -m "${VERANDEL_TOOLCHAINS:-../shared/toolchains}")
windows_pid=
if [[ -d $toolchains/qt6-mingw ]]; then
  windows_log=$(mktemp -d)
  # A process group of its own (set -m), ended with the run should the run end first.
  set -m
  (
    date +%s >"$windows_log/from"
    nice -n 19 ./scripts/windows-build.sh --tests >"$windows_log/log" 2>&1
    echo $? >"$windows_log/rc"
    date +%s >"$windows_log/to"
  ) &
  windows_pid=$!
  set +m
  trap 'kill -- -$windows_pid 2>/dev/null; rm -rf "$windows_log"' EXIT
fi

main_build() {
  cmake --preset default >/dev/null && cmake --build build -j"$jobs"
}
part "main build (build/)" main_build || exit 1

san_build() {
  cmake --preset san >/dev/null && cmake --build build-san -j"$jobs" --target sanitized fuzz_targets
}
part "instrumented build (build-san/)" san_build || exit 1

# Core, platform and components under AddressSanitizer and UndefinedBehaviorSanitizer.
part "sanitizer tests (build-san/)" env ASAN_OPTIONS=detect_leaks=0 \
  ctest --test-dir build-san -L sanitize --output-on-failure -j"$jobs" || status=1

part "fuzzing, bounded (build-san/)" ./scripts/fuzz-smoke.sh || status=1

part "benchmark smoke run, no goals checked (build/)" env BENCH_BUILD=build ./scripts/bench.sh --quick || status=1

part "all tests (build/)" ctest --test-dir build --output-on-failure -j"$jobs" || status=1

# The Windows build and its tests under Wine, where the Windows toolchain is at hand.
if [[ -n $windows_pid ]]; then
  waited=$SECONDS
  wait "$windows_pid"
  windows_rc=$(cat "$windows_log/rc" 2>/dev/null || echo 1)
  times+=("$(printf '%-44s %5d s%s' "Windows build, beside the above (build-windows/)" \
    $(($(cat "$windows_log/to") - $(cat "$windows_log/from")))  "$( ((windows_rc)) && echo '   FAILED')")")
  times+=("$(printf '%-44s %5d s' "  of which waited for after the above" $((SECONDS - waited)))")
  if ((windows_rc)); then
    echo "== Windows build (build-windows/) FAILED =="
    tail -40 "$windows_log/log"
    status=1
  else
    part "Windows tests under Wine (build-windows/)" ./scripts/windows-test.sh || status=1
  fi
else
  echo "== skipped the Windows part: no Windows toolchain at $toolchains =="
fi
summary
exit $status

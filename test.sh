#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, then prints how long each part took.
# Two build trees (HACKING.md): build/ for the program, all tests and the benchmark smoke run;
# build-san/ (clang, instrumented) for the sanitizer tests and the fuzzing pass. Where the
# Windows toolchain is at hand, the Windows build (build-windows/) runs beside them at the
# lowest priority, on the cores' idle time, and its tests under Wine run beside the last part.
set -uo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
status=0
started=$SECONDS
times=()
# note <name> <seconds> <exit status>: a line of the summary
note() { times+=("$(printf '%-48s %5d s%s' "$1" "$2" "$( (($3)) && echo '   FAILED')")"); }
# part <name> <command...>: runs one part and notes its time (and a failure).
part() {
  local name=$1 from=$SECONDS rc
  shift
  echo "== $name =="
  "$@"
  rc=$?
  note "$name" $((SECONDS - from)) $rc
  return $rc
}

part "packages" ./scripts/install-deps.sh scripts/packages.txt scripts/packages-tests.txt || exit 1

# The Windows part in the background: the build at nice 19, so that it takes only what the
# parts below leave of the cores; then, once the fuzzing and the benchmark smoke run are over
# (they measure), its tests under Wine.
toolchains=$(realpath -m "${VERANDEL_TOOLCHAINS:-../shared/toolchains}")
windows=
if [[ -d $toolchains/qt6-mingw ]]; then
  windows=$(mktemp -d)
  set -m # a process group of its own, ended with the run should the run end first
  (
    from=$(date +%s)
    nice -n 19 ./scripts/windows-build.sh --tests >"$windows/build.log" 2>&1
    echo $? "$(($(date +%s) - from))" >"$windows/build"
    read -r rc _ <"$windows/build"
    ((rc)) && exit
    until [[ -e $windows/go ]]; do sleep 1; done
    from=$(date +%s)
    ./scripts/windows-test.sh >"$windows/test.log" 2>&1
    echo $? "$(($(date +%s) - from))" >"$windows/test"
  ) &
  windows_pid=$!
  set +m
  trap 'kill -- -$windows_pid 2>/dev/null; rm -rf "$windows"' EXIT
fi

main_build() { cmake --preset default >/dev/null && cmake --build build -j"$jobs"; }
part "main build (build/)" main_build || exit 1

san_build() { cmake --preset san >/dev/null && cmake --build build-san -j"$jobs" --target sanitized fuzz_targets; }
part "instrumented build (build-san/)" san_build || exit 1

# Core, platform and components under AddressSanitizer and UndefinedBehaviorSanitizer.
part "sanitizer tests (build-san/)" env ASAN_OPTIONS=detect_leaks=0 \
  ctest --test-dir build-san -L sanitize --output-on-failure -j"$jobs" || status=1

part "fuzzing, bounded (build-san/)" ./scripts/fuzz-smoke.sh || status=1

part "benchmark smoke run, no goals checked (build/)" env BENCH_BUILD=build ./scripts/bench.sh --quick || status=1

[[ -n $windows ]] && touch "$windows/go"
part "all tests (build/)" ctest --test-dir build --output-on-failure -j"$jobs" || status=1

if [[ -n $windows ]]; then
  waited=$SECONDS
  wait "$windows_pid"
  read -r rc seconds <"$windows/build" || rc=1 seconds=0
  note "Windows build, beside the above (build-windows/)" "$seconds" "$rc"
  echo "== Windows build (build-windows/) =="
  if ((rc)); then
    tail -40 "$windows/build.log"
    status=1
  else
    tail -1 "$windows/build.log"
    echo "== Windows tests under Wine (build-windows/) =="
    cat "$windows/test.log"
    read -r rc seconds <"$windows/test" || rc=1 seconds=0
    note "Windows tests under Wine (build-windows/)" "$seconds" "$rc"
    ((rc)) && status=1
  fi
  note "  waited for the Windows part after all tests" $((SECONDS - waited)) 0
else
  echo "== skipped the Windows part: no Windows toolchain at $toolchains =="
fi

echo "== times ($jobs cores) =="
printf '%s\n' "${times[@]}"
printf '%-48s %5d s\n' "whole run" $((SECONDS - started))
exit $status

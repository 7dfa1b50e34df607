#!/usr/bin/env bash
# Builds the libFuzzer targets in the instrumented tree build-san/ (cmake --preset san) and
# runs each for a bounded time from the committed seed corpus (copied, so the tree stays
# untouched), as many at a time as there are cores. Fails on any finding.
# FUZZ_SECONDS sets the time per run (default 20), FUZZ_JOBS the runs at a time (default: the
# number of cores). A run may carry extra libFuzzer options.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
jobs=${FUZZ_JOBS:-$(nproc)}
build=build-san
# The settings store also takes files of up to 200 KB, as long values make them.
runs=(HenkanFnc LinkPath TagText MovieTags MemIniFile "MemIniFile -max_len=204800" ObjectText SettingsLoad MovieReader)

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake --preset san >/dev/null || exit 1
fi
cmake --build "$build" --target fuzz_targets -j"$(nproc)" >/dev/null || {
  cmake --build "$build" --target fuzz_targets -j1 2>&1 | tail -30
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# fuzz <n>: run n of the list; its exit status in $work/<n>.rc
fuzz() {
  local n=$1 t options out log
  read -r t options <<<"${runs[$n]}"
  out="$work/$n"
  mkdir -p "$out/corpus" "$out/findings"
  cp tests/fuzz/corpus/"$t"/* "$out/corpus/"
  # shellcheck disable=SC2086 # options are separate words
  ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
    "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 $options \
    -print_final_stats=1 -artifact_prefix="$out/findings/" "$out/corpus" >"$out/log" 2>&1
  echo $? >"$out/rc"
}
running=()
for n in "${!runs[@]}"; do
  if ((${#running[@]} >= jobs)); then
    wait "${running[0]}"
    running=("${running[@]:1}")
  fi
  fuzz "$n" &
  running+=($!)
done
wait

status=0
for n in "${!runs[@]}"; do
  read -r t options <<<"${runs[$n]}"
  out="$work/$n"
  log="$out/log"
  rc=$(cat "$out/rc")
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  name="$t${options:+ ($options)}"
  if ((rc == 0)); then
    printf 'fuzz %-11s ok       %8s runs in %ss, %s\n' "$name" "${executed:-?}" "$seconds" "${cov:-cov: ?}"
  else
    status=1
    printf 'fuzz %-11s FINDING  exit %d after %s runs\n' "$name" "$rc" "${executed:-?}"
    grep -E 'ERROR|SUMMARY|check failed|runtime error' "$log" | head -5 | sed 's/^/    /'
    for f in "$out/findings"/*; do
      [[ -e "$f" ]] || continue
      mkdir -p "$build/fuzz-findings/$t"
      cp "$f" "$build/fuzz-findings/$t/"
      echo "    input kept in $build/fuzz-findings/$t/$(basename "$f")"
    done
  fi
done
exit $status

#!/usr/bin/env bash
# Benchmarks against the tools users compare us with, each measured side by side with its
# reference in the same run. Prints: figure, ours, reference, ratio, goal.
#   scripts/bench.sh          full run (the settings figure at SETTINGS_LINES, default 100000)
#   scripts/bench.sh --quick  a smoke run of every figure in well under a minute
#   BENCH_BUILD=build ...     measure the binaries of another build folder, as configured
# The goals are judged by full runs only: the smoke run prints no goal column.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/servers.sh
quick=0
[[ ${1:-} == --quick ]] && quick=1
build=${BENCH_BUILD:-build-bench}
step=
trap '[[ -n $step ]] && echo "bench.sh: failed while: $step" >&2' ERR
if ((quick)); then
  runs=3 text_mb=10 lines=${SETTINGS_LINES:-2000} copy_reps=2
else
  runs=20 text_mb=100 lines=${SETTINGS_LINES:-100000} copy_reps=5
fi

step="configuring $build"
if [[ -z ${BENCH_BUILD:-} || ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
step="building the benchmark programs in $build"
cmake --build "$build" -j2 --target verandel bench_empty_window bench_startup_launch bench_hankana \
  bench_copy bench_settings bench_inspect core_bench >/dev/null
bin=$PWD/$build/bench/qt

# Work files on the disk of the build folder.
work=$(mktemp -d -p "$PWD/$build" bench.XXXXXX)
cleanup() {
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT

rows=()
row() {
  if ((quick)); then
    rows+=("$(printf '%-34s %14s %14s %8s' "${@:1:4}")")
  else
    rows+=("$(printf '%-34s %14s %14s %8s  %s' "$@")")
  fi
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Column of a Google Benchmark CSV row whose name starts with $2.
gb() { awk -F, -v n="\"$2" -v c="$3" 'index($0, n) == 1 { print $c; exit }' "$1"; }
gb_col() { grep -m1 '^name,' "$1" | tr ',' '\n' | grep -nx "$2" | cut -d: -f1; }

# ---- start-up and peak memory, under a private X server
step="starting Xvfb"
start_xvfb "$work" 1280x1024x24
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$work/app"
cp "$build/app/verandel" "$work/app/"
# Settings as after some use: folders, options and full history lists, loaded at start.
{
  printf '[dirs]\r\nhtml_dir=%s\r\nmovie_dir=%s\r\n\r\n[History]\r\nCount=10\r\n\r\n' "$work/site" "$work/site/movie"
  printf '[AlwaysTop]\r\nChecked=0\r\n\r\n[LowerCase]\r\nChecked=1\r\n\r\n'
  for s in filename_history dltitle_history standby_history; do
    printf '[%s]\r\n' "$s"
    for i in $(seq 0 9); do printf 'Items%d=動画 %s %d\r\n' "$i" "$s" "$i"; done
    printf '\r\n'
  done
} >"$work/app/verandel.ini"
step="start-up: hyperfine of the program and the empty window"
hyperfine -N -w 2 -r "$runs" --export-csv "$work/startup.csv" \
  -n ours "$bin/bench_startup_launch Verandel $work/app/verandel" \
  -n reference "$bin/bench_startup_launch EmptyWindow $bin/bench_empty_window" >/dev/null
start_ours=$(awk -F, '$1 == "ours" { print $2 * 1000 }' "$work/startup.csv")
start_ref=$(awk -F, '$1 == "reference" { print $2 * 1000 }' "$work/startup.csv")
row "start-up to window, quit (ms)" "$(printf %.1f "$start_ours")" "$(printf %.1f "$start_ref")" \
  "$(ratio "$start_ours" "$start_ref")" "<= 1.30"
maxrss() { # median peak resident set of the command in KiB over 5 runs
  for _ in 1 2 3 4 5; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; done |
    sort -n | sed -n 3p
}
step="peak memory"
mib() { awk -v k="$1" 'BEGIN{printf "%.1f", k/1024}'; }
rss_ours=$(maxrss "$bin/bench_startup_launch" Verandel "$work/app/verandel")
rss_ref=$(maxrss "$bin/bench_startup_launch" EmptyWindow "$bin/bench_empty_window")
row "peak memory (MiB)" "$(mib "$rss_ours")" "$(mib "$rss_ref")" "$(ratio "$rss_ours" "$rss_ref")" "<= 1.30"
stop_servers
unset DISPLAY

# ---- the first movie inspection in a process (the plugin's load included), for information
step="movie inspection benchmark"
movie=$PWD/tests/fixtures/movies/video-qcelp.amc
"$bin/bench_inspect" "$movie" || { echo "bench_inspect did not read $movie as a movie" >&2; exit 1; }
hyperfine -N -w 2 -r "$runs" --export-csv "$work/inspect.csv" -n ours "$bin/bench_inspect $movie" \
  -n reference "$bin/bench_inspect" -n mediainfo "mediainfo $movie" >/dev/null
csv_ms() { awk -F, -v n="$2" '$1 == n { print $4 * 1000 }' "$1"; } # median
ins_ours=$(csv_ms "$work/inspect.csv" ours)
ins_ref=$(csv_ms "$work/inspect.csv" reference)
ins_mi=$(csv_ms "$work/inspect.csv" mediainfo)
row "first inspection in a process (ms)" "$(printf %.1f "$ins_ours")" "$(printf %.1f "$ins_ref")" \
  "$(ratio "$ins_ours" "$ins_ref")" "(cost: the difference)"
row "  against the mediainfo command (ms)" "$(printf %.1f "$ins_ours")" "$(printf %.1f "$ins_mi")" \
  "$(ratio "$ins_ours" "$ins_mi")" "(for reference)"
rss_ours=$(maxrss "$bin/bench_inspect" "$movie")
rss_ref=$(maxrss "$bin/bench_inspect")
row "  its peak memory (MiB)" "$(mib "$rss_ours")" "$(mib "$rss_ref")" "$(ratio "$rss_ours" "$rss_ref")" \
  "(cost: the difference)"

# ---- make with a copy: ShellCopyFile against cp, 50 MB, same folder
step="copy benchmark"
"$bin/bench_copy" --dir="$work" --benchmark_repetitions="$copy_reps" --benchmark_enable_random_interleaving=true \
  --benchmark_out="$work/copy.csv" --benchmark_out_format=csv >/dev/null 2>&1
c=$(gb_col "$work/copy.csv" bytes_per_second)
med() { awk -F, -v n="\"$2" -v c="$c" 'index($0, n) == 1 && index($0, "_median") { print $c / 1048576; exit }' "$1"; }
copy_ours=$(med "$work/copy.csv" ShellCopy)
copy_cp=$(med "$work/copy.csv" Cp/plain)
copy_sync=$(med "$work/copy.csv" Cp/then_fdatasync)
row "copy 50 MB (MiB/s)" "$(printf %.0f "$copy_ours")" "$(printf %.0f "$copy_cp")" \
  "$(ratio "$copy_ours" "$copy_cp")" ">= 0.90 (cp)"
row "  against cp + fdatasync (MiB/s)" "$(printf %.0f "$copy_ours")" "$(printf %.0f "$copy_sync")" \
  "$(ratio "$copy_ours" "$copy_sync")" "(for reference)"

step="width conversion benchmark"
# ---- width conversion: HanKanaToZen over a whole file, streamed in pieces of about 1 MiB,
# against nkf on the same Shift-JIS text, kana-heavy and mixed; interleaved rounds (the order
# swapped each round) after one uncounted round of each, medians of wall time, CPU time (user +
# system) and peak resident memory
exec 3>&2
widen_rounds=$(( quick ? 3 : 7 ))
widen_load=$(cut -d' ' -f1 /proc/loadavg)
once() { # once <name> <stdout> <command...>: appends "wall cpu peak-KiB" of one run to $work/<name>.runs
  local name=$1 out=$2 t
  shift 2
  t=$( { TIMEFORMAT='%R %U %S'; time /usr/bin/time -f %M -o "$work/rss" "$@" >"$out" 2>&3; } 2>&1 )
  echo "$t $(cat "$work/rss")" | awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' >>"$work/$name.runs"
}
median() { cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# median_rows <reference> <label> <goal> <memory goal>: the rows of wall time, CPU time and
# peak memory, medians of $work/ours.runs against $work/<reference>.runs
median_rows() {
  local o=$work/ours.runs r=$work/$1.runs
  local wo wr co cr mo mr
  wo=$(median "$o" 1) wr=$(median "$r" 1) co=$(median "$o" 2) cr=$(median "$r" 2) mo=$(median "$o" 3) mr=$(median "$r" 3)
  row "$2" "$wo" "$wr" "$(ratio "$wo" "$wr")" "$3"
  row "  CPU time (s)" "$co" "$cr" "$(ratio "$co" "$cr")" "(beside wall)"
  row "  peak memory (MiB)" "$(mib "$mo")" "$(mib "$mr")" "$(ratio "$mo" "$mr")" "$4"
}
instructions() { # instructions <stdout> <command...>: instructions the command ran
  local out=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/callgrind.log" "$@" >"$out"
  awk '/Collected/ { print $4 }' "$work/callgrind.log"
}
widen() { # widen ours|nkf|warm-ours|warm-nkf
  case $1 in
    *ours) once "$1" /dev/null "$bin/bench_hankana" "$work/in.txt" "$work/ours.txt" ;;
    *nkf) once "$1" "$work/nkf.txt" nkf -S -s -X -m0 "$work/in.txt" ;;
  esac
}
for text in kana mixed; do
  "$bin/bench_hankana" --make "$text" "$text_mb" "$work/in.txt"
  widen warm-ours
  widen warm-nkf
  for r in $(seq "$widen_rounds"); do
    if ((r % 2)); then widen ours; widen nkf; else widen nkf; widen ours; fi
  done
  cmp -s "$work/ours.txt" "$work/nkf.txt" || { echo "width conversion ($text): our result differs from nkf's" >&2; exit 1; }
  label=$([[ $text == kana ]] && echo kana-heavy || echo mixed)
  median_rows nkf "widen kana, $label $text_mb MB (s)" "<= 0.30 (nkf, same bytes)" "ours < 16 MiB"
  # Instructions counted by callgrind do not depend on the machine's load (full runs only).
  if ((!quick)) && command -v valgrind >/dev/null; then
    "$bin/bench_hankana" --make "$text" 10 "$work/in.txt"
    io=$(instructions /dev/null "$bin/bench_hankana" "$work/in.txt" "$work/ours.txt")
    in=$(instructions "$work/nkf.txt" nkf -S -s -X -m0 "$work/in.txt")
    cmp -s "$work/ours.txt" "$work/nkf.txt" || { echo "width conversion ($text, callgrind): results differ" >&2; exit 1; }
    row "  instructions, 10 MB (millions)" "$((io / 1000000))" "$((in / 1000000))" "$(ratio "$io" "$in")" \
      "(callgrind)"
  fi
  rm -f "$work"/*.txt "$work"/*.runs
done
# In memory: 10 MB converted into a buffer of twice its size, both paged in, against the
# character-at-a-time reference of the tests; medians of repetitions in random order.
"$build/bench/core_bench" --benchmark_filter='^WidenKana/' --benchmark_repetitions="$(( quick ? 3 : 5 ))" \
  --benchmark_enable_random_interleaving=true --benchmark_out="$work/widen.csv" --benchmark_out_format=csv \
  >/dev/null 2>&1
mbs() { # mbs <text>/<ours|reference> <time column>: MB/s of the median
  awk -F, -v n="\"WidenKana/$1_median\"" -v t="$2" -v b="$(gb_col "$work/widen.csv" '"bytes"')" \
    '$1 == n { printf "%.0f", $b / ($t / 1000) / 1e6; exit }' "$work/widen.csv"
}
for text in kana_heavy mixed; do
  goal=$([[ $text == kana_heavy ]] && echo 400 || echo 1200)
  for col in real_time cpu_time; do
    o=$(mbs "$text/ours" "$(gb_col "$work/widen.csv" $col)")
    r=$(mbs "$text/reference" "$(gb_col "$work/widen.csv" $col)")
    if [[ $col == real_time ]]; then
      row "widen kana in memory, ${text/_/-} (MB/s)" "$o" "$r" "$(ratio "$o" "$r")" "ours >= $goal"
    else
      row "  by CPU time (MB/s)" "$o" "$r" "$(ratio "$o" "$r")" "ours >= $goal"
    fi
  done
done
row "  load average (1 min) before, after" "$widen_load" "$(cut -d' ' -f1 /proc/loadavg)" "" ""

# ---- the command line: `verandel make` over many small movies on the copy page (inspects,
# checks, proposes, copies and writes every tag) against what the reference needs for the same
# files: one `mediainfo` call over all of them (inspection alone) followed by one `cp` of them.
# Each side starts from an empty copy folder; interleaved rounds after one uncounted round of
# each, medians of wall time, CPU time and peak memory.
step="make over many movies benchmark"
many=$(( quick ? 200 : 2000 ))
many_rounds=$(( quick ? 3 : 7 ))
program=$PWD/$build/app/verandel
mkdir -p "$work/many/src" "$work/many/site"
kinds=(video-qcelp video-mp3 mp3-only qcelp-sqcp-only video-only)
for ((i = 1; i <= many; i++)); do
  cp "tests/fixtures/movies/${kinds[i % ${#kinds[@]}]}.amc" "$work/many/src/$(printf 'clip%04d.amc' "$i")"
done
make_many() { # make_many ours|reference|warm-ours|warm-reference
  rm -rf "$work/many/site/m"
  mkdir "$work/many/site/m"
  case $1 in
    *ours)
      (cd "$work/many" && once "$1" "$work/many/tags.txt" sh -c '"$0" make -p site -c site/m src/*.amc' "$program")
      [[ $(ls "$work/many/site/m" | wc -l) == "$many" && $(grep -c '</object>' "$work/many/tags.txt") == "$many" ]] ||
        { echo "verandel make did not copy and tag all $many movies" >&2; exit 1; } ;;
    *reference)
      (cd "$work/many" && once "$1" /dev/null sh -c 'mediainfo src/*.amc >/dev/null && cp src/*.amc site/m/')
      [[ $(ls "$work/many/site/m" | wc -l) == "$many" ]] || { echo "cp did not copy all $many movies" >&2; exit 1; } ;;
  esac
}
make_many warm-ours
make_many warm-reference
for r in $(seq "$many_rounds"); do
  if ((r % 2)); then make_many ours; make_many reference; else make_many reference; make_many ours; fi
done
median_rows reference "make $many movies, copy page (s)" "<= 1.00 (mediainfo + cp)" "(for information)"
rm -rf "$work/many" "$work"/*.runs

# ---- settings store: TIniSaveProps against QSettings (INI), N and 2N history lines
step="settings benchmark"
"$bin/bench_settings" --lines="$lines" --benchmark_out="$work/settings.csv" --benchmark_out_format=csv \
  >/dev/null 2>&1
t=$(gb_col "$work/settings.csv" real_time)
for n in "$lines" "$((2 * lines))"; do
  ours=$(gb "$work/settings.csv" "IniSaveProps/$n/" "$t")
  ref=$(gb "$work/settings.csv" "QSettingsIni/$n/" "$t")
  row "settings load+save, $n lines (ms)" "$(printf %.1f "$ours")" "$(printf %.1f "$ref")" \
    "$(ratio "$ours" "$ref")" "< 1.00"
  eval "ours_$n=$ours ref_$n=$ref"
done
eval "o1=\$ours_$lines o2=\$ours_$((2 * lines)) r1=\$ref_$lines r2=\$ref_$((2 * lines))"
row "settings: time(2N) / time(N)" "$(ratio "$o2" "$o1")" "$(ratio "$r2" "$r1")" "" "about 2 (linear)"

step=
if ((quick)); then
  printf '%-34s %14s %14s %8s\n' figure ours reference ratio
else
  printf '%-34s %14s %14s %8s  %s\n' figure ours reference ratio goal
fi
printf '%s\n' "${rows[@]}"
echo "machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(free -g | awk '/^Mem:/ { print $2 " GiB" }')," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"

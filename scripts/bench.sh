#!/usr/bin/env bash
# Benchmarks against the tools users compare us with, each measured side by side with its
# reference in the same run, in interleaved rounds; medians. Prints: figure, ours, reference,
# ratio, goal and whether it was met, and the machine's load while each part ran.
#   scripts/bench.sh          full run
#   scripts/bench.sh --quick  a smoke run of every figure on small inputs, in about a minute
#   BENCH_BUILD=build ...     measure the binaries of another build folder, as configured
# The goals are judged by full runs only: the smoke run prints no goal column and no verdict.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/servers.sh
quick=0
[[ ${1:-} == --quick ]] && quick=1
build=${BENCH_BUILD:-build-bench}
# A full run is pinned to two cores where it can, so that its figures are those of a machine of
# two (the reader processes, the copy and the program share them); the smoke run keeps what it
# has. Every figure is taken on the cores the run has, which the last line prints.
if ((!quick)) && [[ -z ${BENCH_PINNED:-} ]] && command -v taskset >/dev/null && (($(nproc) > 2)); then
  two=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }' | head -2 | paste -sd,)
  BENCH_PINNED=$two exec taskset -c "$two" "$0" "$@"
fi
step=
trap '[[ -n $step ]] && echo "bench.sh: failed while: $step" >&2' ERR
if ((quick)); then
  runs=3 text_mb=10 lines=1000,10000,40000 settings_reps=3 copy_reps=2 large_mb=100 large_reps=2
else
  runs=20 text_mb=100 lines=10000,100000,400000 settings_reps=5 copy_reps=5 large_mb=1024 large_reps=11
fi

step="configuring $build"
if [[ -z ${BENCH_BUILD:-} || ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
step="building the benchmark programs in $build"
# Every benchmark program (bench/CMakeLists.txt's target benchmarks; outside "all").
cmake --build "$build" -j2 --target verandel benchmarks >/dev/null
bin=$PWD/$build/bench/qt

# Work files on the disk of the build folder.
work=$(mktemp -d -p "$PWD/$build" bench.XXXXXX)
cleanup() {
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT

rows=()
# judge <ours> <ratio> <goal>: "met" or "MISSED" for a goal "<= x" or ">= x" on the ratio, or
# "ours <= x", "ours >= x", "ours < x" on our figure; nothing for other rows.
judge() {
  awk -v o="$1" -v r="$2" -v g="$3" 'BEGIN {
    split(g, w, " "); v = r; i = 1
    if (w[1] == "ours") { v = o; i = 2 }
    op = w[i]; x = w[i + 1] + 0
    if ((op != "<=" && op != ">=" && op != "<") || v == "") exit
    ok = op == "<=" ? v + 0 <= x : op == ">=" ? v + 0 >= x : v + 0 < x
    print ok ? "met" : "MISSED"
  }'
}
row() {
  if ((quick)); then
    rows+=("$(printf '%-34s %14s %14s %8s' "${@:1:4}")")
  else
    rows+=("$(printf '%-34s %14s %14s %8s  %-28s %s' "$1" "$2" "$3" "$4" "$5" "$(judge "$2" "$4" "$5")")")
  fi
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
load1() { cut -d' ' -f1 /proc/loadavg; }
load_row() { row "  load average (1 min) before, after" "$1" "$(load1)" "" ""; }
# Median of column $2 of the file $1 (numbers, one row a run).
median() { cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# Column of a Google Benchmark CSV row whose name starts with $2.
gb() { awk -F, -v n="\"$2" -v c="$3" 'index($0, n) == 1 { print $c; exit }' "$1"; }
gb_col() { grep -m1 '^name,' "$1" | tr ',' '\n' | grep -nx "$2" | cut -d: -f1; }

# ---- start-up and peak memory, under a private X server
step="starting Xvfb"
start_xvfb "$work" 1280x1024x24
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$work/app"
cp "$build/app/verandel" "$work/app/"
# Its window's module beside it, as in a folder unpacked whole.
window_module=$(find "$build" -path "$work" -prune -o -name verandel-window.so -print | head -1)
[[ -z $window_module ]] || cp "$window_module" "$work/app/"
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
# One start of each program a round, the order turned every round, after two uncounted rounds;
# each start gives the time to the window, the time from the close to the end, the CPU time of
# the whole run and the peak resident set (bench_startup_launch).
step="start-up: the program, the same widgets and the empty window"
launch() { # launch ours|same|empty: appends one start's figures to $work/<which>.start
  case $1 in
    ours) "$bin/bench_startup_launch" Verandel "$work/app/verandel" ;;
    same) "$bin/bench_startup_launch" Verandel "$bin/bench_same_widgets" ;;
    empty) "$bin/bench_startup_launch" EmptyWindow "$bin/bench_empty_window" ;;
  esac | awk '{ print $1, $2, $1 + $2, $3, $4 }' >>"$work/$1.start"
}
start_load=$(load1)
for _ in 1 2; do launch ours; launch same; launch empty; done
rm -f "$work"/*.start
for r in $(seq "$runs"); do
  case $((r % 3)) in
    0) order="ours same empty" ;;
    1) order="same empty ours" ;;
    2) order="empty ours same" ;;
  esac
  for which in $order; do launch "$which"; done
done
startup() { # startup <what> <column> <goal>: a row of ours against the same widgets
  local o=$(median "$work/ours.start" "$2") r=$(median "$work/same.start" "$2")
  [[ $2 == 5 ]] && row "$1" "$(mib "$o")" "$(mib "$r")" "$(ratio "$o" "$r")" "$3" ||
    row "$1" "$(printf %.1f "$o")" "$(printf %.1f "$r")" "$(ratio "$o" "$r")" "$3"
}
startup "start-up to window (ms)" 1 "<= 1.10 (same widgets)"
startup "  CPU time, start to exit (ms)" 4 "<= 1.10 (same widgets)"
startup "  quit, close to exit (ms)" 2 "(settings saved)"
startup "  start to exit (ms)" 3 "(for information)"
startup "peak memory (MiB)" 5 "<= 1.05 (same widgets)"
for c in 1:"  to window, against the empty window" 4:"  CPU time, against the empty window" \
  5:"  memory, against the empty window"; do
  o=$(median "$work/ours.start" "${c%%:*}") r=$(median "$work/empty.start" "${c%%:*}")
  [[ ${c%%:*} == 5 ]] && o=$(mib "$o") r=$(mib "$r")
  row "${c#*:}" "$o" "$r" "$(ratio "$o" "$r")" "(for information)"
done
load_row "$start_load"
stop_servers
unset DISPLAY

maxrss() { # median peak resident set of the command in KiB over 5 runs
  for _ in 1 2 3 4 5; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; done |
    sort -n | sed -n 3p
}

# ---- the first movie inspection in a process (the reader's start included), against the
# mediainfo command on the same movie; the reader's own part (its start to its first answer,
# one request on its input); and one movie's whole verandel make, the program's start included
step="movie inspection benchmark"
movie=$PWD/tests/fixtures/movies/video-qcelp.amc
inspect=$PWD/$build/bench/bench_inspect # beside bench/qt/, as far down as the program
reader=$PWD/$build/libexec/verandel/verandel-reader
program=$PWD/$build/app/verandel
mediainfo=$(command -v mediainfo)
"$inspect" "$movie" || { echo "bench_inspect did not read $movie as a movie" >&2; exit 1; }
printf 'id=1\tsize=%s\tdevice=%s\tinode=%s\tpath=%s\n' $(stat -c '%s %d %i' "$movie") "$movie" >"$work/request.txt"
"$bin/bench_with_input" "$work/request.txt" "$reader" | grep -q '^id=1	General.Format=MPEG-4' ||
  { echo "verandel-reader did not read $movie" >&2; exit 1; }
mkdir -p "$work/one"
"$program" make -p "$work/one" "$movie" | grep -q '</object>' || { echo "verandel make did not tag $movie" >&2; exit 1; }
inspect_load=$(load1)
# hyperfine runs each command's runs in a row: in rounds of a few runs of each, so that a change
# of the machine's load falls on all of them alike; medians over every run of every round.
for r in $(seq $(( (runs + 2) / 3 ))); do
  hyperfine -N -w 1 -r 3 --export-json "$work/inspect-$r.json" -n ours "$inspect $movie" \
    -n reference "$inspect" -n mediainfo "$mediainfo $movie" \
    -n reader "$bin/bench_with_input $work/request.txt $reader" \
    -n mediainfo-input "$bin/bench_with_input /dev/null $mediainfo $movie" \
    -n make "$program make -p $work/one $movie" >/dev/null 2>"$work/hyperfine.err" ||
    { cat "$work/hyperfine.err" >&2; exit 1; }
done
python3 - "$work"/inspect-*.json >"$work/inspect.ms" <<'PY'
import json, statistics, sys
times = {}
for name in sys.argv[1:]:
    for result in json.load(open(name))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
for command, values in times.items():
    print(command, statistics.median(values) * 1000)
PY
inspect_ms() { awk -v n="$1" '$1 == n { print $2 }' "$work/inspect.ms"; } # median
ins_ours=$(inspect_ms ours)
ins_ref=$(inspect_ms reference)
ins_mi=$(inspect_ms mediainfo)
ms_row() { # ms_row <label> <ours> <reference> <goal>
  row "$1" "$(printf %.1f "$2")" "$(printf %.1f "$3")" "$(ratio "$2" "$3")" "$4"
}
ms_row "first inspection in a process (ms)" "$ins_ours" "$ins_mi" "<= 1.25 (mediainfo)"
ms_row "  the reader, start to first answer (ms)" "$(inspect_ms reader)" "$(inspect_ms mediainfo-input)" \
  "<= 1.00 (mediainfo)"
ms_row "  against the process without it (ms)" "$ins_ours" "$ins_ref" "(cost: the difference)"
rss_ours=$(maxrss "$inspect" "$movie")
rss_ref=$(maxrss "$inspect")
row "  its peak memory (MiB)" "$(mib "$rss_ours")" "$(mib "$rss_ref")" "$(ratio "$rss_ours" "$rss_ref")" \
  "(cost: the difference)"
ms_row "make of one movie, from the start (ms)" "$(inspect_ms make)" "$ins_mi" "<= 1.30 (mediainfo)"
load_row "$inspect_load"

# ---- make with a copy: ShellCopyFile against cp in the same folder, to a new name (50 MB and a
# large file) and over an existing file; repetitions interleaved at random, medians
step="copy benchmark"
copy_load=$(load1)
"$bin/bench_copy" --dir="$work" --large-mb="$large_mb" --large-reps="$large_reps" \
  --benchmark_repetitions="$copy_reps" \
  --benchmark_enable_random_interleaving=true --benchmark_out="$work/copy.csv" --benchmark_out_format=csv \
  >/dev/null 2>&1
c=$(gb_col "$work/copy.csv" bytes_per_second)
med() { awk -F, -v n="\"$2/" -v c="$c" 'index($0, n) == 1 && index($0, "_median") { print $c / 1048576; exit }' "$1"; }
copy_row() { # copy_row <label> <ours row> <reference row> <goal>
  local o=$(med "$work/copy.csv" "$2") r=$(med "$work/copy.csv" "$3")
  row "$1" "$(printf %.0f "$o")" "$(printf %.0f "$r")" "$(ratio "$o" "$r")" "$4"
}
copy_row "copy 50 MB, new name (MiB/s)" New/50/ours New/50/cp ">= 0.90 (cp)"
copy_row "  against cp + fdatasync (MiB/s)" New/50/ours New/50/cp_fdatasync "(for information)"
copy_row "copy $large_mb MiB, new name (MiB/s)" "New/$large_mb/ours" "New/$large_mb/cp" ">= 1.00 (cp)"
copy_row "replace 50 MB, flushed (MiB/s)" Replace/50/ours Replace/50/cp "(for information)"
load_row "$copy_load"
rm -f "$work"/movie-*.amc

# ---- the list of several movies: many small movies read and made with すべて作成 (clicked as
# the list opens), offscreen, against what the reference needs for the same files: mediainfo
# over them followed by cp of them; and the longest time the list's event loop did not come
# round meanwhile (what a window manager's ping waits for); runs alternated, medians
step="list benchmark"
list_movies=$(( quick ? 100 : 1000 ))
list_runs=$(( quick ? 1 : 5 ))
list_load=$(load1)
: >"$work/list.runs"
: >"$work/listref.runs"
list_ours() {
  rm -rf "$work/list/site"
  # beside bench/qt/, as far down as the program, so that it finds the reader
  QT_QPA_PLATFORM=offscreen "$PWD/$build/bench/bench_batch" "$movie" "$list_movies" "$work/list" \
    >>"$work/list.runs" 2>"$work/list.err" ||
    { cat "$work/list.err" >&2; echo "bench_batch did not read and make $list_movies movies" >&2; exit 1; }
}
list_reference() {
  rm -rf "$work/listref"
  mkdir -p "$work/listref"
  local t0
  t0=$(date +%s%N)
  mediainfo "$work"/list/src/*.amc >/dev/null
  cp "$work"/list/src/*.amc "$work/listref/"
  awk -v a="$t0" -v b="$(date +%s%N)" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }' >>"$work/listref.runs"
}
list_ours # makes the movies, uncounted
: >"$work/list.runs"
for r in $(seq "$list_runs"); do
  if ((r % 2)); then list_ours; list_reference; else list_reference; list_ours; fi
done
l_ours=$(median "$work/list.runs" 1)
l_ref=$(median "$work/listref.runs" 1)
row "list reads, makes $list_movies movies (s)" "$l_ours" "$l_ref" "$(ratio "$l_ours" "$l_ref")" "<= 0.60 (mediainfo + cp)"
row "  rows per second" "$(awk -v s="$l_ours" -v n="$list_movies" 'BEGIN { printf "%.0f", n / s }')" "" "" ""
row "  longest the list did not answer (ms)" "$(sort -n -k2 "$work/list.runs" | tail -1 | cut -d' ' -f2)" "" "" \
  "ours < 100"
load_row "$list_load"
rm -rf "$work/list" "$work/listref"

step="width conversion benchmark"
# ---- width conversion: HanKanaToZen over a whole file, streamed in pieces of about 1 MiB,
# against nkf on the same Shift-JIS text, kana-heavy and mixed; interleaved rounds (the order
# swapped each round) after one uncounted round of each, medians of wall time, CPU time (user +
# system) and peak resident memory
exec 3>&2
widen_rounds=$(( quick ? 3 : 7 ))
widen_load=$(load1)
once() { # once <name> <stdout> <command...>: appends "wall cpu peak-KiB" of one run to $work/<name>.runs
  local name=$1 out=$2 t
  shift 2
  t=$( { TIMEFORMAT='%R %U %S'; time /usr/bin/time -f %M -o "$work/rss" "$@" >"$out" 2>&3; } 2>&1 )
  echo "$t $(cat "$work/rss")" | awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' >>"$work/$name.runs"
}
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
mbs() { # mbs <text>_<ours|reference> <time column>: MB/s of the median
  awk -F, -v n="\"WidenKana/$1_median\"" -v t="$2" -v b="$(gb_col "$work/widen.csv" '"bytes"')" \
    '$1 == n { printf "%.0f", $b / ($t / 1000) / 1e6; exit }' "$work/widen.csv"
}
for text in kana_heavy mixed; do
  goal=$([[ $text == kana_heavy ]] && echo 400 || echo 1200)
  for col in real_time cpu_time; do
    o=$(mbs "${text}_ours" "$(gb_col "$work/widen.csv" $col)")
    r=$(mbs "${text}_reference" "$(gb_col "$work/widen.csv" $col)")
    if [[ $col == real_time ]]; then
      row "widen kana in memory, ${text/_/-} (MB/s)" "$o" "$r" "$(ratio "$o" "$r")" "ours >= $goal"
    else
      row "  by CPU time (MB/s)" "$o" "$r" "$(ratio "$o" "$r")" "ours >= $goal"
    fi
  done
done
load_row "$widen_load"

# ---- the command line: `verandel make` over many small movies on the copy page (inspects,
# checks, proposes, copies and writes every tag) against what the reference needs for the same
# files: one `mediainfo` call over all of them (inspection alone) followed by one `cp` of them.
# Each side starts from an empty copy folder; interleaved rounds after one uncounted round of
# each, medians of wall time, CPU time and peak memory.
step="make over many movies benchmark"
many=$(( quick ? 200 : 2000 ))
many_rounds=$(( quick ? 3 : 7 ))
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
many_load=$(load1)
for r in $(seq "$many_rounds"); do
  if ((r % 2)); then make_many ours; make_many reference; else make_many reference; make_many ours; fi
done
median_rows reference "make $many movies, copy page (s)" "<= 0.60 (mediainfo + cp)" "(for information)"
load_row "$many_load"
rm -rf "$work/many" "$work"/*.runs

# ---- verandel check over a generated site (pages of a few KB, each with one tag made as
# Verandel makes it, linking movies of the fixtures, five pages a movie) against what reading
# them costs at all: one `cat` of every page and one `mediainfo` over every movie. On two
# cores (taskset) where the machine has them; interleaved rounds after one uncounted round of
# each, medians of wall time, CPU time and peak memory. LinkChecker over the same pages, from
# a page that links them all, for information (one run: it takes minutes).
step="site check benchmark"
site_pages=$(( quick ? 300 : 10000 ))
site_movies=$(( quick ? 60 : 2000 ))
site_rounds=$(( quick ? 3 : 7 ))
pin=()
if (($(nproc) >= 2)) && command -v taskset >/dev/null; then
  pin=(taskset -c 0,1)
fi
site=$work/site-check
# The fixtures' kinds with their disposition codes; the tags as Verandel writes them (CP932,
# CR LF), the standby's size grouped with commas.
python3 - "$site" "$site_pages" "$site_movies" <<'PY'
import os, shutil, sys
site, pages, movies = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
kinds = [("video-qcelp", "q"), ("video-mp3", "m"), ("mp3-only", "bm"), ("qcelp-sqcp-only", "bq"), ("video-only", "n")]
os.makedirs(f"{site}/movies")
sizes = [os.path.getsize(f"tests/fixtures/movies/{k}.amc") for k, _ in kinds]
for m in range(movies):
    shutil.copyfile(f"tests/fixtures/movies/{kinds[m % len(kinds)][0]}.amc", f"{site}/movies/clip{m:04d}.amc")
filler = "".join(f"<p>{n}</p>\r\n" for n in range(150))
for p in range(pages):
    m = p % movies
    k = m % len(kinds)
    folder = f"{site}/pages/d{p // 100:02d}"
    os.makedirs(folder, exist_ok=True)
    tag = (f'<object data=../../movies/clip{m:04d}.amc type="application/x-mpeg" copyright="no" \r\n'
           f'    standby="Clip {m} ({sizes[k]:,}byte)">\r\n'
           f'\u3000<param name="title" value="Clip {m}" valuetype="data" />\r\n'
           f'\u3000<param name="size" value="{sizes[k]}" valuetype="data" />\r\n'
           f'\u3000<param name="disposition" value="devdl1{kinds[k][1]}" valuetype="data" />\r\n'
           '</object>\r\n\r\n')
    page = (f'<html><head><meta charset="Shift_JIS"><title>page {p}</title></head><body>\r\n{filler}{tag}'
            '</body></html>\r\n')
    with open(f"{folder}/p{p:05d}.html", "wb") as f:
        f.write(page.encode("cp932"))
PY
check_site() { # check_site ours|reference|warm-ours|warm-reference
  case $1 in
    *ours)
      once "$1" "$work/check.out" "${pin[@]}" "$program" check "$site"
      [[ ! -s $work/check.out ]] || { echo "verandel check found something in the generated site:" >&2; head -3 "$work/check.out" >&2; exit 1; } ;;
    *reference)
      once "$1" /dev/null "${pin[@]}" sh -c 'cat "$0"/pages/*/*.html >/dev/null && mediainfo "$0"/movies/*.amc >/dev/null' "$site" ;;
  esac
}
site_load=$(load1)
check_site warm-ours
check_site warm-reference
for r in $(seq "$site_rounds"); do
  if ((r % 2)); then check_site ours; check_site reference; else check_site reference; check_site ours; fi
done
cores=$([[ ${#pin[@]} -gt 0 ]] && echo "2 cores" || echo "$(nproc) cores")
median_rows reference "check $site_pages pages, $site_movies movies (s)" "<= 1.50 (cat + mediainfo, $cores)" \
  "ours < 500 MiB"
if command -v linkchecker >/dev/null; then
  for page in "$site"/pages/*/*.html; do printf '<a href="%s">x</a>\n' "${page#$site/}"; done >"$site/all.html"
  # Run as root, LinkChecker reads as nobody.
  chmod -R a+rX "$work"
  rm -f "$work"/linkchecker.runs
  t0=$(date +%s%N)
  linkchecker --no-status --no-warnings -q "$site/all.html" >/dev/null 2>&1 || true
  awk -v a="$t0" -v b="$(date +%s%N)" 'BEGIN { printf "%.2f\n", (b - a) / 1e9 }' >"$work/linkchecker.runs"
  o=$(median "$work/ours.runs" 1) l=$(median "$work/linkchecker.runs" 1)
  row "  against linkchecker, one run (s)" "$o" "$l" "$(ratio "$o" "$l")" "(for information)"
fi
load_row "$site_load"
rm -rf "$site" "$work"/*.runs "$work/check.out"

# ---- settings store: TIniSaveProps against QSettings (INI), load and save of files of 10,000,
# 100,000 and 400,000 history lines; repetitions interleaved at random, medians
step="settings benchmark"
settings_load=$(load1)
"$bin/bench_settings" --lines="$lines" --benchmark_repetitions="$settings_reps" \
  --benchmark_enable_random_interleaving=true --benchmark_out="$work/settings.csv" --benchmark_out_format=csv \
  >/dev/null 2>&1
wall=$(gb_col "$work/settings.csv" real_time) cpu=$(gb_col "$work/settings.csv" '"cpu_ms"')
smed() { # smed <which> <lines> <column>: the median
  awk -F, -v n="\"$1/$2/manual_time_median\"" -v c="$3" '$1 == n { print $c; exit }' "$work/settings.csv"
}
IFS=, read -r small middle large <<<"$lines"
for n in "$small" "$middle" "$large"; do
  o=$(smed IniSaveProps "$n" "$wall") r=$(smed QSettingsIni "$n" "$wall")
  goal=$([[ $n == "$middle" ]] && echo "<= 0.50 (QSettings)" || echo "")
  row "settings load+save, $n lines (ms)" "$(printf %.1f "$o")" "$(printf %.1f "$r")" "$(ratio "$o" "$r")" "$goal"
  o=$(smed IniSaveProps "$n" "$cpu") r=$(smed QSettingsIni "$n" "$cpu")
  row "  CPU time (ms)" "$(printf %.1f "$o")" "$(printf %.1f "$r")" "$(ratio "$o" "$r")" "(beside wall)"
done
per_line() { # per_line <which> <column>: cost per line at the large file over that at the small one
  awk -v a="$(smed "$1" "$large" "$2")" -v b="$(smed "$1" "$small" "$2")" -v m="$large" -v n="$small" \
    'BEGIN { printf "%.2f", (a / m) / (b / n) }'
}
row "  per line at $large / at $small" "$(per_line IniSaveProps "$wall")" "$(per_line QSettingsIni "$wall")" "" \
  "ours <= 2.0"
row "  the same by CPU time" "$(per_line IniSaveProps "$cpu")" "$(per_line QSettingsIni "$cpu")" "" \
  "(beside wall)"
load_row "$settings_load"

step=
if ((quick)); then
  printf '%-34s %14s %14s %8s\n' figure ours reference ratio
else
  printf '%-34s %14s %14s %8s  %-28s %s\n' figure ours reference ratio goal verdict
fi
printf '%s\n' "${rows[@]}"
echo "machine: $(nproc) cores${BENCH_PINNED:+ (taskset -c $BENCH_PINNED)}, $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(free -g | awk '/^Mem:/ { print $2 " GiB" }')," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# Start-up of the Windows program under Wine, beside its reference: verandel.exe of
# build-windows/dist started without a movie and with one (whose reader it starts and which it
# reads while the window shows; closing waits for that), and bench_same_widgets.exe, the
# main window's widgets with nothing behind them. bench_startup_launch (of the Linux build)
# starts each, waits for its window, closes it and waits for the end. After two uncounted
# rounds, ROUNDS rounds (11 by default) of one start of each, the order turned every round;
# medians. Then the first inspection in a process (bench_inspect.exe with the movie, against
# the same without one), and the sizes of the zip and the installer.
# Needs scripts/windows-build.sh --zip --installer and the Linux build (./test.sh, or
# BENCH_BUILD=<folder>); runs on its own Xvfb in the prefix build-windows/wineprefix-bench.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-windows
launcher=$root/${BENCH_BUILD:-build}/bench/qt/bench_startup_launch
rounds=${ROUNDS:-11}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
source "$root/scripts/servers.sh"
for need in "$build/dist/verandel.exe" "$build/bin/bench_same_widgets.exe" "$build/bin/bench_inspect.exe" "$launcher"; do
  [[ -e $need ]] || { echo "windows-bench: no $need (scripts/windows-build.sh; the Linux build)" >&2; exit 1; }
done

export WINEPREFIX=$build/wineprefix-bench WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=ja_JP.UTF-8
work=$(mktemp -d "$build/bench.XXXXXX")
server_pid=
cleanup() {
  [[ -z $server_pid ]] || { "$wineserver" -k 2>/dev/null; wait "$server_pid" 2>/dev/null; }
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_xvfb "$work" 1280x1024x24 || exit 1
mkdir -p "$WINEPREFIX"
"$wineserver" -f -p >"$work/wineserver.log" 2>&1 &
server_pid=$!
server_poll "$server_pid" test -S "/proc/$server_pid/cwd/socket" || { echo "windows-bench: wineserver did not start" >&2; exit 1; }
timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || { echo "windows-bench: no Wine prefix" >&2; exit 1; }
cp -n /usr/share/fonts/opentype/ipafont-gothic/ipag*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null

# The program's folder and the movie on drive C:, as a user has them.
rm -rf "$WINEPREFIX/drive_c/bench-app"
cp -r "$build/dist" "$WINEPREFIX/drive_c/bench-app"
cp "$root/tests/fixtures/movies/video-qcelp.amc" "$WINEPREFIX/drive_c/bench-movie.amc"
trap 'rm -rf "$WINEPREFIX/drive_c/bench-app" "$WINEPREFIX/drive_c/bench-movie.amc"; cleanup' EXIT
movie='C:\bench-movie.amc'
launch() { # launch plain|movie|same: one start's "to-window close-to-end" to $work/<which>
  case $1 in
    plain) "$launcher" Verandel "$wine" 'C:\bench-app\verandel.exe' ;;
    movie) "$launcher" Verandel "$wine" 'C:\bench-app\verandel.exe' "$movie" ;;
    same) "$launcher" Verandel "$wine" "$build/bin/bench_same_widgets.exe" ;;
  esac | awk '{ print $1, $1 + $2 }' >>"$work/$1"
}
for _ in 1 2; do launch plain; launch movie; launch same; done
rm -f "$work/plain" "$work/movie" "$work/same"
for r in $(seq "$rounds"); do
  case $((r % 3)) in
    0) order="plain movie same" ;;
    1) order="movie same plain" ;;
    *) order="same plain movie" ;;
  esac
  for which in $order; do launch "$which"; done
done
mid() { cut -d' ' -f"$2" "$work/$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
line() { awk -v n="$1" -v a="$2" -v b="$3" -v r="$4" 'BEGIN { printf "%-40s %9.1f %9.1f %6.2f  %s\n", n, a, b, a / b, r }'; }
printf '%-40s %9s %9s %6s  %s\n' "under Wine, medians of $rounds" ours reference ratio "reference"
line "start-up to the window (ms)" "$(mid plain 1)" "$(mid same 1)" "same widgets"
line "  start to the end after close (ms)" "$(mid plain 2)" "$(mid same 2)" "same widgets"
line "with a movie: to the window (ms)" "$(mid movie 1)" "$(mid plain 1)" "without a movie"
line "  start to the end after close (ms)" "$(mid movie 2)" "$(mid plain 2)" "without a movie"

cd "$build/bin" || exit 1
"$wine" bench_inspect.exe "$movie" || { echo "windows-bench: bench_inspect.exe did not read the movie" >&2; exit 1; }
hyperfine -N -w 2 -r "$rounds" --export-csv "$work/inspect.csv" -n ours "$wine bench_inspect.exe $movie" \
  -n reference "$wine bench_inspect.exe" >/dev/null
inspect() { awk -F, -v n="$1" '$1 == n { print $4 * 1000 }' "$work/inspect.csv"; }
line "first inspection in a process (ms)" "$(inspect ours)" "$(inspect reference)" "without a movie"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for file in "verandel-$version-win64.zip" "verandel-$version-win64-setup.exe"; do
  [[ -f $build/$file ]] && printf '%-40s %9.1f MiB\n' "$file" "$(stat -c %s "$build/$file" | awk '{ print $1 / 1048576 }')"
done

#!/usr/bin/env bash
# The Windows part of the tests: builds the Windows program, its test programs, the zip and
# the installer (scripts/windows-build.sh --tests --zip --installer) and runs every test CTest
# knows for that build under Wine, the end-to-end runs of the program and of the installer
# (tests/e2e/wine_run.sh, wine_install.sh) included. The programs
# show their windows on a private Xvfb through Wine's X11 driver, with the Japanese locale
# (so the ANSI code page is 932, as on a Japanese Windows), in a fresh Wine prefix under
# build-windows/. Skips, saying so, where there is no Windows toolchain.
# Extra arguments go to ctest (e.g. -R tst_Unit1).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
toolchains=$(realpath -m "${VERANDEL_TOOLCHAINS:-$root/../shared/toolchains}")
build=$root/build-windows
started=$SECONDS

if [[ ! -d $toolchains/qt6-mingw ]]; then
  echo "windows-test: no Windows toolchain at $toolchains: skipped the Windows part"
  exit 0
fi
"$root/scripts/windows-build.sh" --tests --zip --installer || { echo "windows-test: FAIL: the Windows build failed" >&2; exit 1; }
built=$SECONDS

fail() {
  echo "windows-test: FAIL: $*" >&2
  exit 1
}

# Wait up to $1 seconds for a command to succeed.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS >= end)) && return 1
    sleep 0.5
  done
}

if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  echo "windows-test: generating the locale ja_JP.UTF-8"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 || fail "could not generate the locale ja_JP.UTF-8"
fi

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers at the first start.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=ja_JP.UTF-8
unset WAYLAND_DISPLAY

work=$(mktemp -d "${TMPDIR:-/tmp}/verandel-wine.XXXXXX")
xvfb_pid=
server_pid=
resident_pid=
cleanup() {
  if [[ -n $resident_pid ]]; then
    exec 4>&- # end of its input: the resident console quits
    wait_for 30 bash -c "! kill -0 $resident_pid" || kill "$resident_pid" 2>/dev/null
    wait "$resident_pid" 2>/dev/null
  fi
  if [[ -n $server_pid ]]; then
    "$wineserver" -k 2>/dev/null # the server of this prefix only
    wait "$server_pid" 2>/dev/null
  fi
  if [[ -n $xvfb_pid ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The X server, on a display number it picks itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 90 grep -q '[0-9]' "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(tr -dc '0-9' <"$work/display")
wait_for 90 xdpyinfo -display "$DISPLAY" || fail "Xvfb on $DISPLAY does not answer"

# A fresh prefix, its server kept running for the whole run.
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
"$wineserver" -f -p >"$work/wineserver.log" 2>&1 &
server_pid=$!
# The server works in its own folder, where it answers on the socket "socket".
wait_for 90 test -S "/proc/$server_pid/cwd/socket" || fail "wineserver did not start: $(cat "$work/wineserver.log")"
timeout 300 "$wine" wineboot --init >"$work/wineboot.log" 2>&1 || fail "the Wine prefix could not be set up: $(tail -5 "$work/wineboot.log")"
# Wine's services and desktop start with the first program and outlive it for a while,
# holding its output open, so CTest would wait for them after each test. A console that
# stays for the whole run keeps them running, started here with their output in a log.
mkfifo "$work/resident"
"$wine" cmd.exe <"$work/resident" >"$work/resident.log" 2>&1 &
resident_pid=$!
exec 4>"$work/resident"
# Windows that no window manager handles: Wine then never waits for one when a window closes
# (2 s each). The program itself keeps a managed window, as on a desktop.
reg() { "$wine" reg add "$@" /f >/dev/null 2>&1 || fail "could not set the registry key $1"; }
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /d N
reg 'HKCU\Software\Wine\AppDefaults\verandel.exe\X11 Driver' /v Managed /d Y
# Wine brings no Japanese font: the gothic the forms' font falls back to.
cp /usr/share/fonts/opentype/ipafont-gothic/ipag*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" ||
  fail "no IPA gothic fonts (fonts-ipafont-gothic)"
"$wine" reg.exe query 'HKCU\Software\Wine' >/dev/null 2>&1 || fail "Wine does not run programs in $WINEPREFIX"
echo "windows-test: Wine $("$wine" --version) on $DISPLAY, prefix $WINEPREFIX (code page 932)"
prepared=$SECONDS

ctest --test-dir "$build" --output-on-failure --timeout 900 "$@"
status=$?
echo "windows-test: build $((built - started)) s, Wine set-up $((prepared - built)) s, tests $((SECONDS - prepared)) s"
exit $status

#!/usr/bin/env bash
# The window's place under a real window manager (openbox on Xvfb): the place kept is where
# the frame was, and the program started again puts the frame back there, after its own first
# placing, after a drag of the title bar and after a move by the window manager (as a pager or
# wmctrl asks it), with 常に前面に表示 off and on.
# Usage: window_place.sh <path of the built verandel> [folder for screenshots on failure]
set -uo pipefail

program=${1:?usage: window_place.sh <verandel executable> [failure screenshot folder]}
shots=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/servers.sh"
source "$here/checks.sh"

for tool in Xvfb openbox xdotool wmctrl xprop xwininfo xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/packages-tests.txt)" >&2; exit 1; }
done
[[ -x $program ]] || { echo "FAIL: no program at $program" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/verandel-place.XXXXXX")
app_pid=
cleanup() {
  if [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  stop_servers
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$tmp/servers" "$tmp/home" "$tmp/app" "$tmp/runtime"
chmod 700 "$tmp/runtime"
start_xvfb "$tmp/servers" || die "step: starting Xvfb"
start_openbox "$tmp/servers" || die "step: starting openbox"
cp "$program" "$tmp/app/verandel"
# Its window's module beside it (VERANDEL_WINDOW), as in a folder a user unpacked it into.
[[ -z ${VERANDEL_WINDOW:-} ]] || cp "$VERANDEL_WINDOW" "$tmp/app/"
ini=$tmp/app/verandel.ini
: >"$tmp/app.log"

# The main window's id, once it shows.
main=
window_shown() {
  main=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Verandel$' 2>/dev/null | head -1)
  [[ -n $main ]] && xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}

start_program() {
  env -i PATH="$PATH" HOME="$tmp/home" TMPDIR="$tmp" XDG_RUNTIME_DIR="$tmp/runtime" DISPLAY="$DISPLAY" \
    LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$tmp/app/verandel" >>"$tmp/app.log" 2>&1 &
  app_pid=$!
  wait_for 60 window_shown || die "the main window did not show"
}

# The frame's top-left corner as the X server has it: the client's place less the frame's
# extents that openbox states.
frame_at() {
  local x y extents left top
  x=$(xwininfo -id "$main" | awk -F: '/Absolute upper-left X/ {print $2}' | tr -d ' ')
  y=$(xwininfo -id "$main" | awk -F: '/Absolute upper-left Y/ {print $2}' | tr -d ' ')
  extents=$(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //')
  IFS=', ' read -r left _ top _ <<<"$extents"
  echo "$((x - left)),$((y - top))"
}
frame_is() { [[ $(frame_at) == "$1" ]]; }

close_program() {
  wmctrl -i -c "$main" # as the close box does
  local end=$((SECONDS + 60))
  while kill -0 "$app_pid" 2>/dev/null; do
    ((SECONDS >= end)) && die "the program did not end after its window was closed"
    sleep 0.2
  done
  wait "$app_pid"
  app_pid=
}

# Drags the title bar with the mouse until the frame's corner is at X,Y.
drag_frame_to() {
  local from=$(frame_at) fx fy k
  IFS=, read -r fx fy <<<"$from"
  xdotool mousemove $((fx + 150)) $((fy + 8)) sleep 0.2 mousedown 1 sleep 0.2
  for k in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((fx + 150 + ($1 - fx) * k / 10)) $((fy + 8 + ($2 - fy) * k / 10)) sleep 0.05
  done
  xdotool mouseup 1
}

# Starts and closes the program Times times: its frame at Place each time.
restarts_keep() {
  local times=$1 place=$2 what=$3 i
  for ((i = 1; i <= times; i++)); do
    start_program
    if wait_for 10 frame_is "$place"; then
      pass "$what: start $i at $place"
    else
      fail "$what: start $i at $(frame_at), not at $place"
    fi
    close_program
  done
}

for top in 0 1; do
  printf '[History]\r\nCount=10\r\n[AlwaysTop]\r\nChecked=%s\r\n' "$top" >"$ini"
  what="常に前面に表示 $top"
  # The first start centres the window; its place is kept.
  start_program
  first=$(frame_at)
  close_program
  grep -q "MainFormLeft=${first%,*}"$'\r' "$ini" && grep -q "MainFormTop=${first#*,}"$'\r' "$ini" ||
    fail "$what: the settings keep $(grep MainForm "$ini" | tr -d '\r' | tr '\n' ' ') for the frame at $first"
  restarts_keep 2 "$first" "$what, centred first"
  # The user drags the title bar.
  start_program
  drag_frame_to 100 150
  wait_for 10 frame_is 100,150 || fail "$what: the drag left the frame at $(frame_at)"
  close_program
  grep -q $'MainFormLeft=100\r' "$ini" && grep -q $'MainFormTop=150\r' "$ini" ||
    fail "$what: after the drag the settings keep $(grep MainForm "$ini" | tr -d '\r' | tr '\n' ' ')"
  restarts_keep 3 100,150 "$what, dragged"
  # The window manager moves it, as a pager asks.
  start_program
  wmctrl -i -r "$main" -e 0,300,200,-1,-1
  wait_for 10 frame_is 300,200 || fail "$what: the move left the frame at $(frame_at)"
  close_program
  restarts_keep 2 300,200 "$what, moved by the window manager"
done

finish_checks "window place: all checks passed" "$tmp/app.log"

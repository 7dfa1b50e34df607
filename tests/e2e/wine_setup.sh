# What the scripts run under Wine share, sourced by them after they set $name: the set-up that
# scripts/windows-test.sh provides (DISPLAY on its Xvfb, WINEPREFIX with its wineserver
# running, LC_ALL=ja_JP.UTF-8), a folder $tmp on the prefix's drive C: that the program sees
# as $win, and start_program and quit_program for the window.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wine=/usr/lib/wine/wine64
source "$here/checks.sh"

for tool in xdotool xclip iconv "$wine"; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/packages-windows.txt)" >&2; exit 1; }
done
[[ -n ${DISPLAY:-} && -n ${WINEPREFIX:-} && -d ${WINEPREFIX:-}/drive_c ]] ||
  { echo "FAIL: needs DISPLAY and a set-up WINEPREFIX: run it through scripts/windows-test.sh" >&2; exit 1; }
export LC_ALL=ja_JP.UTF-8

tmp=$(mktemp -d "$WINEPREFIX/drive_c/verandel-$name.XXXXXX")
win=C:\\$(basename "$tmp")
app_pid=
cleanup() {
  if [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Starts the Windows program "$2" in the folder "$1" and sets $main to its main window.
start_program() {
  (cd "$1" && exec "$wine" "$2") >>"$tmp/app.log" 2>&1 &
  app_pid=$!
  main=
  local end=$((SECONDS + 90))
  until [[ -n $main ]]; do
    ((SECONDS >= end)) && die "the main window did not appear: $(cat "$tmp/app.log")"
    sleep 0.5
    main=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Verandel$' 2>/dev/null | head -1)
  done
  sleep 1
}

# Ctrl+Q in the main window, which must end the program.
quit_program() {
  xdotool windowfocus "$main" 2>/dev/null
  sleep 0.3
  xdotool key ctrl+q
  wait_for 60 bash -c "! kill -0 $app_pid 2>/dev/null" || die "Ctrl+Q did not end the program"
  wait "$app_pid" 2>/dev/null
  app_pid=
}

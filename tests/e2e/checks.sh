# What the end-to-end scripts check with, sourced by them: fail (counted, with a picture of
# the screen in $shots when that is set), die, pass, wait_for, and finish_checks at the end;
# and what they do to the program's windows ($main, the main window; $app_pid, its process).
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
  if [[ -n ${shots:-} && -n ${DISPLAY:-} ]] && command -v import >/dev/null; then
    mkdir -p "$shots"
    import -window root "$shots/failure-$failures.png" 2>/dev/null
  fi
}
die() {
  fail "$@"
  exit 1
}
pass() { echo "ok: $*"; }

# Polls a command for up to $1 seconds.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS >= end)) && return 1
    sleep 0.2
  done
}

# The end: "$1" when every check passed, else the count (and the program's log "$2") and
# status 1.
finish_checks() {
  if ((failures)); then
    if [[ -n ${2:-} ]]; then
      echo "program output:" >&2
      cat "$2" >&2
    fi
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "$1"
}

# Clicks at X,Y of the main window's client area, then gives the window $click_pause seconds.
click() {
  xdotool mousemove --window "$main" "$1" "$2" click 1
  sleep "${click_pause:-0.3}"
}

# The program's other visible window: a dialog.
dialog_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [[ $w != "$main" ]] && { echo "$w"; return 0; }
  done
  return 1
}
dialog_open() { dialog_window >/dev/null; }
dialog_gone() { ! dialog_window >/dev/null; }

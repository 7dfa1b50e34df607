#!/usr/bin/env bash
# A user's whole run under a real X server: the program is started from a copy of the
# executable with its settings file beside it, and driven only through X input.
# Usage: user_run.sh <path of the built verandel> [folder for screenshots on failure]
# With VERANDEL_E2E_SCREENSHOTS=<folder> it also saves the window after each make
# (main-window.png, direct-page.png: the pictures of the README; needs ImageMagick).
set -uo pipefail

program=${1:?usage: user_run.sh <verandel executable> [failure screenshot folder]}
shots=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/fixtures

for tool in Xvfb xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/packages.txt)" >&2; exit 1; }
done
[[ -x $program ]] || { echo "FAIL: no program at $program" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/verandel-e2e.XXXXXX")
xvfb_pid=
app_pid=

cleanup() {
  if [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  if [[ -n $xvfb_pid ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
export LC_ALL=C.UTF-8
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
  if [[ -n $shots && -n ${DISPLAY:-} ]] && command -v import >/dev/null; then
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

# --- The X server, on a display number it picks itself -------------------------------
: >"$tmp/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 20 grep -q '[0-9]' "$tmp/display" || die "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=:$(tr -dc '0-9' <"$tmp/display")
echo "display $DISPLAY"

# --- A user's machine: home, web site, the program's own folder ----------------------
mkdir -p "$tmp/home" "$tmp/runtime" "$tmp/app" "$tmp/camera" "$tmp/site/pages" "$tmp/site/movies/My Clips"
chmod 700 "$tmp/runtime"
cp "$program" "$tmp/app/verandel"
cp "$fixtures/Clip01.amc" "$tmp/camera/Clip01.amc"
cp "$fixtures/Clip 2.amc" "$tmp/site/movies/My Clips/Clip 2.amc"
ini=$tmp/app/verandel.ini
printf '[dirs]\r\nhtml_dir=%s/\r\nmovie_dir=%s/\r\n' "$tmp/site/pages" "$tmp/site/movies" >"$ini"

start_program() {
  env -i PATH="$PATH" HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" DISPLAY="$DISPLAY" \
    LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb \
    "$tmp/app/verandel" >>"$tmp/app.log" 2>&1 &
  app_pid=$!
  main=
  local end=$((SECONDS + 20))
  until [[ -n $main ]]; do
    ((SECONDS >= end)) && die "the main window did not appear: $(cat "$tmp/app.log")"
    sleep 0.2
    main=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1)
  done
  sleep 0.5
  # Layout of the form: a menu bar above a client area of 458 x 484; the page control at
  # 1,1 in Panel3, its pages below a tab bar of about 26 pixels.
  local height
  height=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
  menu=$((height - 484))
  ((menu >= 0 && menu < 60)) || die "unexpected window height $height"
  page_x=3
  page_y=$((menu + 28))
}

# Clicks at X,Y inside the main window.
click() {
  xdotool mousemove --window "$main" "$1" "$2" click 1
  sleep 0.3
}

# The program's other visible window: the open dialog.
dialog_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [[ $w != "$main" ]] && { echo "$w"; return 0; }
  done
  return 1
}
dialog_open() { dialog_window >/dev/null; }
dialog_gone() { ! dialog_window >/dev/null; }

# Presses a page's open button, types the path into the dialog's name field and Enter.
choose_file() {
  local bx=$1 by=$2 path=$3
  click "$bx" "$by"
  wait_for 10 dialog_open || die "the open dialog did not appear"
  local dlg
  dlg=$(dialog_window)
  xdotool windowfocus "$dlg" 2>/dev/null
  sleep 0.3
  xdotool type --delay 15 "$path"
  sleep 0.3
  xdotool key Return
  # A completion popup may take the first Enter.
  if ! wait_for 3 dialog_gone; then
    xdotool key Return
    wait_for 10 dialog_gone || die "the open dialog did not take the typed path"
  fi
  sleep 0.3
}

# Clicks into a history box and replaces its text by typing. xdotool types a character
# outside the keyboard map by remapping a spare key, which the client can read late; so the
# field is copied back through the clipboard and typed again when it came out wrong.
type_into() {
  local attempt
  click "$1" "$2"
  for attempt in 1 2 3; do
    xdotool key ctrl+a
    xdotool type --delay 120 "$3"
    sleep 0.3
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    [[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == "$3" ]] && return 0
    echo "typing attempt $attempt came out as: $(timeout 5 xclip -o -selection clipboard 2>/dev/null)" >&2
  done
  die "could not type '$3'"
}

clipboard_has_tag() {
  timeout 5 xclip -o -selection clipboard >"$tmp/clip" 2>/dev/null && grep -q '</object>' "$tmp/clip"
}

press_make_and_read_clipboard() {
  click 355 $((menu + 293))
  wait_for 10 clipboard_has_tag || die "no tag on the clipboard: $(cat "$tmp/clip" 2>/dev/null)"
}

quit_with_ctrl_q() {
  xdotool windowfocus "$main" 2>/dev/null
  sleep 0.2
  xdotool key ctrl+q
  local end=$((SECONDS + 20))
  while kill -0 "$app_pid" 2>/dev/null; do
    ((SECONDS >= end)) && die "Ctrl+Q did not end the program"
    sleep 0.2
  done
  wait "$app_pid" 2>/dev/null
  app_pid=
}

shoot() {
  [[ -n ${VERANDEL_E2E_SCREENSHOTS:-} ]] || return 0
  xdotool mousemove 0 0 # no hover effects or tooltips in the picture
  sleep 1
  mkdir -p "$VERANDEL_E2E_SCREENSHOTS"
  import -window "$main" "$VERANDEL_E2E_SCREENSHOTS/$1.png" || fail "no screenshot $1"
}

# The tag as the program composes it: CR LF line ends, U+3000 before each param line.
expected_tag() {
  local link=$1 copyright=$2 standby=$3 grouped=$4 title=$5 size=$6 disposition=$7
  printf '<object data=%s type="application/x-mpeg" copyright="%s" \r\n' "$link" "$copyright"
  printf '    standby="%s (%sbyte)">\r\n' "$standby" "$grouped"
  local wide=$'\xe3\x80\x80' # U+3000 in UTF-8
  printf '%s<param name="title" value="%s" valuetype="data" />\r\n' "$wide" "$title"
  printf '%s<param name="size" value="%s" valuetype="data" />\r\n' "$wide" "$size"
  printf '%s<param name="disposition" value="%s" valuetype="data" />\r\n' "$wide" "$disposition"
  printf '</object>\r\n\r\n'
}

compare_tag() {
  local what=$1
  if cmp -s "$tmp/clip" "$tmp/expected"; then
    pass "$what: clipboard holds the expected tag"
  else
    fail "$what: clipboard differs from the expected tag"
    diff <(od -c "$tmp/expected") <(od -c "$tmp/clip") | head -20 >&2
  fi
}

# The lines of one section of the settings file, without CR.
ini_section() {
  tr -d '\r' <"$ini" | awk -v s="[$1]" '/^\[/ { on = ($0 == s); next } on && NF' 
}

check_section() {
  local section=$1 expected=$2 actual
  actual=$(ini_section "$section")
  if [[ $actual == "$expected" ]]; then
    pass "settings [$section]"
  else
    fail "settings [$section]: expected"$'\n'"$expected"$'\n'"got"$'\n'"$actual"
  fi
}

title1='テスト動画 "A&B"'
title1_tag='テスト動画 &quot;A&B&quot;'
standby2='2本目の動画'

# --- Case 1: the copy page --------------------------------------------------------------
echo "== copy page =="
start_program
choose_file $((page_x + 431)) $((page_y + 21)) "$tmp/camera/Clip01.amc"
type_into 227 $((menu + 186)) "$title1" # the title; the standby text follows it
press_make_and_read_clipboard
expected_tag ../movies/clip01.amc no "$title1_tag" 12,345 "$title1_tag" 12345 devdl1q >"$tmp/expected"
compare_tag "copy page"
shoot main-window
if cmp -s "$fixtures/Clip01.amc" "$tmp/site/movies/clip01.amc"; then
  pass "movie copied into the site as clip01.amc"
else
  fail "the movie was not copied whole to $tmp/site/movies/clip01.amc"
fi
leftovers=$(find "$tmp/site/movies" -maxdepth 1 -type f ! -name clip01.amc)
[[ -z $leftovers ]] || fail "stray files in the movie folder: $leftovers"
quit_with_ctrl_q
check_section dirs "html_dir=$tmp/site/pages/
movie_dir=$tmp/site/movies/"
check_section filename_history "Items0=clip01.amc"
check_section dltitle_history "Items0=$title1
Items1=clip01"
check_section standby_history "Items0=$title1
Items1=clip01"
check_section History "Count=10"
check_section LowerCase "Checked=1"
stray=$(find "$tmp/home" -name '*.ini')
[[ -z $stray ]] || fail "settings went to the home folder although the program's folder is writable: $stray"

# --- Case 2: the direct page, a second start with the settings of the first -------------
echo "== direct page =="
start_program
click 122 $((menu + 13)) # the tab "直接作成"
choose_file $((page_x + 431)) $((page_y + 102)) "$tmp/site/movies/My Clips/Clip 2.amc"
click 89 $((menu + 293))  # ショートストリーミング
click 280 $((menu + 260)) # 映像なし
type_into 227 $((menu + 224)) "$standby2"
press_make_and_read_clipboard
expected_tag '../movies/My%20Clips/Clip%202.amc' yes "$standby2" 4,321 'Clip 2' 4321 devdl2bq >"$tmp/expected"
compare_tag "direct page"
shoot direct-page
[[ $(find "$tmp/site" -type f | wc -l) -eq 2 ]] || fail "the direct page changed the site: $(find "$tmp/site" -type f)"
quit_with_ctrl_q
check_section dirs "html_dir=$tmp/site/pages/
movie_dir=$tmp/site/movies/"
check_section filename_history "Items0=clip01.amc"
check_section dltitle_history "Items0=Clip 2
Items1=$title1
Items2=clip01"
check_section standby_history "Items0=$standby2
Items1=Clip 2
Items2=$title1
Items3=clip01"

if ((failures)); then
  echo "program output:" >&2
  cat "$tmp/app.log" >&2
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all end-to-end checks passed"

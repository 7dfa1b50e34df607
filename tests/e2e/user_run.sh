#!/usr/bin/env bash
# A user's whole run under a real X server: the program is started from a copy of the
# executable with its settings file, its window's module (VERANDEL_WINDOW) and its movie reader
# (VERANDEL_READER) beside it, and
# driven only through X input: keys and clicks into the main window and into Qt's own file,
# folder and message dialogs. What the window shows is read back through the clipboard and,
# as a screen reader reads it, through the accessibility bus (AT-SPI) on a private D-Bus
# session bus.
# Usage: user_run.sh <path of the built verandel> [folder for screenshots on failure]
# With VERANDEL_E2E_SCREENSHOTS=<folder> it also saves the window after each make
# (main-window.png, direct-page.png: the pictures of the README; needs ImageMagick).
set -uo pipefail

program=${1:?usage: user_run.sh <verandel executable> [failure screenshot folder]}
shots=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
movies=$here/../fixtures/movies
source "$here/../../scripts/servers.sh"
atspi=(/usr/bin/python3 "$here/atspi_tree.py")

for tool in Xvfb xdotool xclip xdpyinfo dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/packages.txt)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
  { echo "FAIL: python3-gi with gir1.2-atspi-2.0 is not installed (scripts/packages.txt)" >&2; exit 1; }
[[ -x $program ]] || { echo "FAIL: no program at $program" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/verandel-e2e.XXXXXX")
app_pid=
drag_pid=
clip_pids=()

cleanup() {
  if [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  local pid
  for pid in "$drag_pid" "${clip_pids[@]}"; do
    [[ -n $pid ]] || continue
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  stop_servers
  rm -rf "$tmp"
}
export LC_ALL=C.UTF-8
trap cleanup EXIT
trap 'exit 130' INT TERM

source "$(dirname "$0")/checks.sh"

# --- Servers: X, a D-Bus session bus, the accessibility bus ------------------------------
mkdir -p "$tmp/servers" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export XDG_RUNTIME_DIR=$tmp/runtime
start_xvfb "$tmp/servers" || die "step: starting Xvfb"
start_session_bus "$tmp/servers" || die "step: starting the D-Bus session bus"
start_a11y_bus "$tmp/servers" || die "step: starting the accessibility bus"
echo "display $DISPLAY"

# --- A user's machine: home, web site, the program's own folder ----------------------
mkdir -p "$tmp/home" "$tmp/app" "$tmp/camera" "$tmp/site/pages" "$tmp/site/movies/My Clips"
cp "$program" "$tmp/app/verandel"
# Its window's module and its movie reader beside it, as in a folder a user unpacked it into.
[[ -z ${VERANDEL_WINDOW:-} ]] || cp "$VERANDEL_WINDOW" "$tmp/app/"
[[ -z ${VERANDEL_READER:-} ]] || cp "$VERANDEL_READER" "$tmp/app/"
# Real movies: a picture with QCELP sound, and QCELP sound alone.
cp "$movies/video-qcelp.amc" "$tmp/camera/Clip01.amc"
cp "$movies/qcelp-sqcp-only.amc" "$tmp/site/movies/My Clips/Clip 2.amc"
ini=$tmp/app/verandel.ini
printf '[History]\r\nCount=10\r\n' >"$ini"
: >"$tmp/app.log"

# on_desktop [runtime] command...: becomes the command, in the environment a desktop session
# gives the program (so call it in a subshell); without "runtime", as on a system that sets no
# XDG_RUNTIME_DIR.
on_desktop() {
  local runtime=()
  [[ ${1:-} == runtime ]] && { runtime=(XDG_RUNTIME_DIR="$tmp/runtime"); shift; }
  exec env -i PATH="$PATH" HOME="$tmp/home" TMPDIR="$tmp" "${runtime[@]}" DISPLAY="$DISPLAY" \
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$@"
}

# start_program [runtime] [file...]: the window, as on_desktop starts it; files as a file
# manager passes them.
start_program() {
  local runtime=()
  [[ ${1:-} == runtime ]] && { runtime=(runtime); shift; }
  : >"$tmp/app.log"
  (on_desktop "${runtime[@]}" "$tmp/app/verandel" "$@") >>"$tmp/app.log" 2>&1 &
  app_pid=$!
  find_main 60 || die "the main window did not appear: $(cat "$tmp/app.log")"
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

# The main window (found again after the window system re-created it).
find_main() {
  main=
  local end=$((SECONDS + $1))
  until [[ -n $main ]]; do
    ((SECONDS >= end)) && return 1
    sleep 0.2
    main=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Verandel$' 2>/dev/null | head -1)
  done
}

# Xvfb has no window manager: the main window gets the focus back as a window manager would
# give it, after a dialog closed or the window was made anew.
refocus_main() {
  xdotool windowfocus "$main" 2>/dev/null
  sleep 0.5
}

# --- What a screen reader finds: the accessible tree, one object a line (atspi_tree.py) --
a11y_dump() {
  "${atspi[@]}" "$app_pid" 60 >"$tmp/a11y" 2>"$tmp/a11y.err" || die "accessibility bus: $(cat "$tmp/a11y.err")"
}
# The lines of the top-level window named $1 (its own line first).
a11y_window() {
  awk -F'\t' -v n="$1" '$1 == 1 { on = ($3 == n) } on' "$tmp/a11y"
}
# An object is called by its name or by the label that names it (a combo box's name is its text).
called='function called(n,  k, a, i) { if ($3 == n) return 1; k = split($7, a, "|")
  for (i = 1; i <= k; i++) if (a[i] == n) return 1; return 0 }'
# a11y_text <role> <name> [window]: the text of the first showing object of that role and name.
a11y_text() {
  { if [[ -n ${3:-} ]]; then a11y_window "$3"; else cat "$tmp/a11y"; fi; } |
    awk -F'\t' -v r="$1" -v n="$2" "$called"'
      $2 == r && called(n) && $4 ~ /showing/ { print $5; f = 1; exit } END { exit !f }'
}
a11y_states() {
  awk -F'\t' -v r="$1" -v n="$2" "$called"' $2 == r && called(n) && $4 ~ /showing/ { print $4; exit }' "$tmp/a11y"
}
# The text in the edit field of the showing combo box called $1.
combo_text() {
  awk -F'\t' -v n="$1" "$called"' $2 == "combo box" && called(n) && $4 ~ /showing/ { d = $1; next }
    d && $1 <= d { exit } d && $1 == d + 1 && $2 == "text" { print $5; exit }' "$tmp/a11y"
}
# Clicks the middle of the showing object of role $1 and name $2, where the screen has it
# (in the window named $3 when given).
a11y_click() {
  local box x y w h
  box=$({ if [[ -n ${3:-} ]]; then a11y_window "$3"; else cat "$tmp/a11y"; fi; } |
    awk -F'\t' -v r="$1" -v n="$2" "$called"' $2 == r && called(n) && $4 ~ /showing/ { print $6; exit }')
  [[ -n $box ]] || die "no $1 '$2' on the screen"
  IFS=, read -r x y w h <<<"$box"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.3
}
# A text as the tree writes it: line breaks as \n.
escaped() { tr -d '\r' | sed -z 's/\n/\\n/g'; }

# A start, with the window shown and read by the screen reader, prints nothing.
check_quiet_start() {
  if [[ -s $tmp/app.log ]]; then
    fail "$1 printed: $(cat "$tmp/app.log")"
  else
    pass "$1 prints nothing"
  fi
}

# Every control a user can reach or read has a name: its label, its text or its own.
check_names() {
  local unnamed
  unnamed=$(awk -F'\t' '
    { role[$1] = $2 }
    $4 ~ /showing/ && $2 ~ /^(text|combo box|push button|check box|radio button|page tab|menu item)$/ && $3 == "" && $7 == "" \
      && !($2 == "text" && role[$1 - 1] == "combo box") { print $2 " at " $6 }' "$tmp/a11y")
  if [[ -z $unnamed ]]; then
    pass "$1: every control has an accessible name"
  else
    fail "$1: controls without an accessible name:"$'\n'"$unnamed"
  fi
}

# expect_text <what> <role> <name> <expected text> [window]
expect_text() {
  local actual
  actual=$(a11y_text "$2" "$3" "${5:-}") || { fail "$1: no $2 '$3' on the accessibility bus"; return; }
  if [[ $actual == "$4" ]]; then
    pass "$1"
  else
    fail "$1: $2 '$3' reads '$actual', expected '$4'"
  fi
}

# Presses a folder or open button, types the path into Qt's dialog and presses Enter.
type_into_dialog() {
  local bx=$1 by=$2 path=$3 what=$4
  click "$bx" "$by"
  wait_for 20 dialog_open || die "the $what did not appear"
  local dlg
  dlg=$(dialog_window)
  xdotool windowfocus "$dlg" 2>/dev/null
  sleep 0.5
  xdotool type --delay 15 "$path"
  sleep 0.3
  xdotool key Return
  # A completion popup may take the first Enter.
  if ! wait_for 3 dialog_gone; then
    xdotool key Return
    wait_for 10 dialog_gone || die "the $what did not take the typed path"
  fi
  refocus_main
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

# complete <what> <x> <y> <typed> <whole text> <selected part>: types into a history box and
# reads back what completion made of it: the selection through the clipboard, the whole text
# through the accessibility bus.
complete() {
  local what=$1 x=$2 y=$3 typed=$4 whole=$5 selected=$6 name=$7 sel text
  click "$x" "$y"
  xdotool key ctrl+a BackSpace
  clear_clipboard
  xdotool type --delay 120 "$typed"
  sleep 0.5
  xdotool key ctrl+c
  sleep 0.3
  sel=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
  a11y_dump
  text=$(combo_text "$name")
  if [[ $text == "$whole" && $sel == "$selected" ]]; then
    pass "$what: '$typed' completes to '$whole' with '$selected' selected"
  else
    fail "$what: '$typed' gave '$text' with '$sel' selected, expected '$whole' with '$selected'"
  fi
}

# Empties the clipboard: xclip owns an empty selection until the program takes it over.
clear_clipboard() {
  printf '' | xclip -quiet -selection clipboard >/dev/null 2>&1 &
  clip_pids+=($!)
  sleep 0.2
}

clipboard_has_tag() {
  timeout 5 xclip -o -selection clipboard >"$tmp/clip" 2>/dev/null && grep -q '</object>' "$tmp/clip"
}

press_make() {
  clear_clipboard
  click 355 $((menu + 293))
}

press_make_and_read_clipboard() {
  press_make
  wait_for 20 clipboard_has_tag || die "no tag on the clipboard: $(cat "$tmp/clip" 2>/dev/null)"
}

# A showing menu item of that name (a caption with its mnemonic reads "設定(S)").
menu_showing() { a11y_dump && a11y_states "menu item" "$1" | grep -q showing; }

# menu_keys <menu letter> <menu name> <item letter> <item name>: opens a menu of the menu bar with
# Alt and its letter, checks that its item shows, and chooses it with the item's letter.
menu_keys() {
  xdotool key "alt+$1"
  wait_for 10 menu_showing "$4" || die "Alt+$1 did not open the menu $2 with '$4': $(grep 'menu item' "$tmp/a11y")"
  pass "menu: Alt+$1 opens $2"
  xdotool key "$3"
}

# The notification that says what the last make did (empty when none shows).
notice_text() {
  awk -F'\t' '$2 == "notification" && $4 ~ /showing/ { print $3; exit }' "$tmp/a11y"
}
expect_notice() {
  local said
  a11y_dump
  said=$(notice_text)
  if [[ $said == "$2" ]]; then
    pass "$1: a screen reader is told '$said'"
  else
    fail "$1: the notification reads '$said', expected '$2'"
  fi
}

# Saves the screen where the screen reader places the top-level window named $1, as $2.png.
shoot_window() {
  [[ -n ${VERANDEL_E2E_SCREENSHOTS:-} ]] || return 0
  xdotool mousemove 0 0
  sleep 1
  a11y_dump
  local bx by bw bh
  IFS=, read -r bx by bw bh < <(a11y_window "$1" | head -1 | cut -f6)
  [[ -n $bw ]] || { fail "no window '$1' to take a picture of"; return; }
  mkdir -p "$VERANDEL_E2E_SCREENSHOTS"
  import -window root -crop "${bw}x${bh}+${bx}+${by}" "$VERANDEL_E2E_SCREENSHOTS/$2.png" || fail "no screenshot $2"
}

quit_with_ctrl_q() {
  xdotool windowfocus "$main" 2>/dev/null
  sleep 0.2
  xdotool key ctrl+q
  local end=$((SECONDS + 30))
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
  a11y_dump
  expect_text "$what: the memo reads the tag to a screen reader" text ムービー用タグ "$(escaped <"$tmp/expected")"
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

# --- Case 1: the copy page, on a system without XDG_RUNTIME_DIR --------------------------
echo "== copy page =="
start_program
a11y_dump
check_quiet_start "a start without XDG_RUNTIME_DIR"
check_names "copy page"
# Qt's folder dialog, typed into: the page folder (which also sets the movie folder), then
# the movie folder.
type_into_dialog $((page_x + 431)) $((page_y + 81)) "$tmp/site/pages" "folder dialog"
type_into_dialog $((page_x + 431)) $((page_y + 105)) "$tmp/site/movies" "folder dialog"
a11y_dump
expect_text "folder dialog: the page folder reads back" text htmlディレクトリ "$tmp/site/pages/"
expect_text "folder dialog: the movie folder reads back" text ezMovieディレクトリ "$tmp/site/movies/"
type_into_dialog $((page_x + 431)) $((page_y + 17)) "$tmp/camera/Clip01.amc" "open dialog"
type_into 227 $((menu + 186)) "$title1" # the title; the standby text follows it
press_make_and_read_clipboard
expected_tag ../movies/clip01.amc no "$title1_tag" 20,104 "$title1_tag" 20104 devdl1q >"$tmp/expected"
compare_tag "copy page"
expect_notice "copy page: the confirmation" "clip01.amc を作成し、タグをクリップボードにコピーしました"
lower=$tmp/camera/clip01.amc
expect_text "open dialog: the read-only source field reads the lower-cased path" text コピー元ファイル "${lower,,}"
shoot main-window
if cmp -s "$movies/video-qcelp.amc" "$tmp/site/movies/clip01.amc"; then
  pass "movie copied into the site as clip01.amc"
else
  fail "the movie was not copied whole to $tmp/site/movies/clip01.amc"
fi

# The same make again: the copy asks before it replaces the file; the answer is clicked.
press_make
wait_for 20 dialog_open || die "no question before replacing clip01.amc"
a11y_dump
question=$(a11y_window ファイルの上書き確認 | awk -F'\t' '$2 == "label" && $3 ~ /clip01\.amc/ { print $3 }')
shoot_window ファイルの上書き確認 message-box
if [[ $question == *"$tmp/site/movies/clip01.amc"*置き換えますか* ]]; then
  pass "question: the overwrite question reads '$question'"
else
  fail "question: no readable overwrite question: $(a11y_window ファイルの上書き確認)"
fi
a11y_click "push button" はい
wait_for 10 dialog_gone || die "the question did not close on はい"
refocus_main
wait_for 20 clipboard_has_tag || fail "no tag on the clipboard after replacing"
expect_notice "replaced copy: the confirmation" "clip01.amc を作成し、タグをクリップボードにコピーしました"
cmp -s "$movies/video-qcelp.amc" "$tmp/site/movies/clip01.amc" || fail "the replaced copy is not whole"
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
start_program runtime
a11y_dump
check_quiet_start "a start"
# Completion from the lists kept by the first run, in all three history boxes.
complete "copy name" 227 $((page_y + 57)) cl clip01.amc ip01.amc コピー後ファイル名
complete "standby text" 227 $((menu + 224)) cl clip01 ip01 ダウンロードリンクに表示されるメッセージ
type_into 227 $((menu + 186)) exact
xdotool key Tab
complete "title" 227 $((menu + 186)) ex exact act データフォルダに保存されるファイル名
# The standby box takes the title as typed; completion extends the title alone.
standby=$(combo_text ダウンロードリンクに表示されるメッセージ)
[[ $standby == ex ]] && pass "title: the standby text is 'ex' as typed while the title completed to 'exact'" ||
  fail "title: the standby text is '$standby' after 'ex' was typed into the title"
# F10 opens the menu bar at ファイル, F10 leaves it.
xdotool key F10
if wait_for 10 menu_showing "閉じる(C)"; then
  pass "menu: F10 opens ファイル(F)"
else
  fail "menu: F10 did not open the menu bar"
fi
xdotool key F10
menu_gone() { a11y_dump && ! a11y_states "menu item" "閉じる(C)" | grep -q showing; }
wait_for 10 menu_gone || fail "menu: F10 did not leave the menu bar"
refocus_main
click 122 $((menu + 13)) # the tab "直接作成"
# An information box: make without a movie names what is missing.
press_make
wait_for 20 dialog_open || die "no information box for the missing movie"
a11y_dump
if a11y_window 情報 | awk -F'\t' '$2 == "label" && $3 == "ezMovieファイルを選択してください" { f = 1 } END { exit !f }'; then
  pass "information: the box reads 'ezMovieファイルを選択してください'"
else
  fail "information: no readable message: $(a11y_window 情報)"
fi
xdotool key Return
wait_for 10 dialog_gone || die "the information box did not close on Enter"
refocus_main
a11y_dump
[[ $(a11y_states "push button" ezMovieファイルを選択) == *focused* ]] ||
  fail "information: the focus did not go to the movie's open button"
check_names "direct page"
type_into_dialog $((page_x + 431)) $((page_y + 84)) "$tmp/site/movies/My Clips/Clip 2.amc" "open dialog"
# 形式 with the keyboard: from the standby box, Tab reaches the kind chosen, a radio button to a
# screen reader; Down chooses short streaming.
click 227 $((menu + 224))
xdotool key Tab
sleep 0.3
a11y_dump
kind_states() { a11y_states "radio button" "$1"; }
if [[ $(kind_states ダウンロード) == *checked* && $(kind_states ダウンロード) == *focused* &&
  $(kind_states ショートストリーミング) != *checked* ]]; then
  pass "形式: Tab lands on the radio button ダウンロード, checked"
else
  fail "形式: after Tab, ダウンロード is '$(kind_states ダウンロード)', ショートストリーミング '$(kind_states ショートストリーミング)'"
fi
xdotool key Down
sleep 0.3
a11y_dump
if [[ $(kind_states ショートストリーミング) == *checked* && $(kind_states ショートストリーミング) == *focused* &&
  $(kind_states ダウンロード) != *checked* ]]; then
  pass "形式: Down chooses ショートストリーミング"
else
  fail "形式: after Down, ショートストリーミング is '$(kind_states ショートストリーミング)', ダウンロード '$(kind_states ダウンロード)'"
fi
# The movie has no picture: 映像なし is ticked from the file itself, and the line under the
# field says what the file holds.
a11y_dump
[[ $(a11y_states "check box" 映像なし) == *checked* ]] || fail "映像なし was not set from the movie"
grep -qF '映像なし · QCELP · 2.0秒 · 4,059 byte' "$tmp/a11y" ||
  fail "the summary line of the direct page: $(grep -o '[^	]*byte' "$tmp/a11y" | head -3)"
type_into 227 $((menu + 224)) "$standby2"

# Always on top, switched on the direct page, keeps the page and every text.
# What the direct page shows: the movie field, the title, the standby text, the open button.
direct_page_view() {
  a11y_dump
  a11y_text text ezMovieファイル
  combo_text データフォルダに保存されるファイル名
  combo_text ダウンロードリンクに表示されるメッセージ
  a11y_states "push button" ezMovieファイルを選択 | tr ',' '\n' | grep -x showing
}
direct_page_view >"$tmp/view.before"
menu_keys s "設定(S)" t "常に前面に表示(T)"
sleep 1
find_main 30 || die "the main window is gone after 常に前面に表示"
refocus_main
direct_page_view >"$tmp/view.after"
if [[ $(wc -l <"$tmp/view.before") -eq 4 ]] && cmp -s "$tmp/view.before" "$tmp/view.after"; then
  pass "always on top: the direct page stays, with its texts"
else
  fail "always on top: the direct page showed"$'\n'"$(cat "$tmp/view.before")"$'\n'"and then"$'\n'"$(cat "$tmp/view.after")"
fi
press_make_and_read_clipboard
expected_tag '../movies/My%20Clips/Clip%202.amc' yes "$standby2" 4,059 'Clip 2' 4059 devdl2bq >"$tmp/expected"
compare_tag "direct page"
expect_notice "direct page: the confirmation" "タグをクリップボードにコピーしました"
shoot direct-page
[[ $(find "$tmp/site" -type f | wc -l) -eq 2 ]] || fail "the direct page changed the site: $(find "$tmp/site" -type f)"

# The About box, opened from the menu: its texts read back whole; Enter closes it.
menu_keys s "設定(S)" a "このソフトについて(A)"
wait_for 20 dialog_open || die "the About box did not appear"
a11y_dump
about=$(a11y_window このソフトについて | awk -F'\t' '$2 == "label" && $3 != "" { print $3 }')
for text in Verandel "Version 1.04" "作者：Verandel project" "url: https://example.org/verandel/" \
  "mailto: verandel@example.org"; do
  if grep -qxF -- "$text" <<<"$about"; then
    pass "About: reads '$text'"
  else
    fail "About: no label reads '$text'; labels: $about"
  fi
done
xdotool key Return
wait_for 10 dialog_gone || die "Enter did not close the About box"
refocus_main
quit_with_ctrl_q
check_section dirs "html_dir=$tmp/site/pages/
movie_dir=$tmp/site/movies/"
check_section AlwaysTop "Checked=1"
check_section filename_history "Items0=clip01.amc"
check_section dltitle_history "Items0=Clip 2
Items1=exact
Items2=$title1
Items3=clip01"
# "ex", the standby text as typed into the title, went into its list when the title box was left.
check_section standby_history "Items0=$standby2
Items1=Clip 2
Items2=ex
Items3=exact
Items4=$title1
Items5=clip01"

# --- Case 3: opened with a movie, as a file manager's "Open with" starts it ----------------
echo "== opened with a movie =="
cp "$movies/video-qcelp.amc" "$tmp/camera/Opened Clip.AMC"
start_program runtime "$tmp/camera/Opened Clip.AMC"
sleep 0.5
a11y_dump
opened="$tmp/camera/Opened Clip.AMC"
expect_text "opened with a movie: the copy page took it in" text コピー元ファイル "${opened,,}"
for box in データフォルダに保存されるファイル名:"opened clip" コピー後ファイル名:"opened clip.amc"; do
  text=$(combo_text "${box%%:*}")
  [[ $text == "${box#*:}" ]] && pass "opened with a movie: ${box%%:*} proposes '$text'" ||
    fail "opened with a movie: ${box%%:*} reads '$text', expected '${box#*:}'"
done
check_quiet_start "a start with a movie"
# "Open with" again while the window is open: the later start hands the movie over and ends.
cp "$movies/qcelp-sqcp-only.amc" "$tmp/camera/Second Clip.amc"
second="$tmp/camera/Second Clip.amc"
(on_desktop runtime timeout 60 "$tmp/app/verandel" "$second") >"$tmp/second.log" 2>&1
status=$?
[[ $status == 0 && ! -s $tmp/second.log ]] && pass "a second start hands its movie over and ends with 0" ||
  fail "a second start: exit status $status: $(cat "$tmp/second.log")"
[[ $(xdotool search --onlyvisible --name '^Verandel$' 2>/dev/null | wc -l) == 1 ]] &&
  pass "a second start: still one window" || fail "a second start: more than one main window"
handed_over() { a11y_dump && [[ $(a11y_text text コピー元ファイル) == "${second,,}" ]]; }
wait_for 30 handed_over && pass "a second start: the open window took its movie in" ||
  fail "a second start: the source field reads '$(a11y_text text コピー元ファイル)'"
quit_with_ctrl_q

# --- Case 4: several movies dragged in from another X client ----------------------------
echo "== several movies =="
drag_source=${VERANDEL_DRAG_SOURCE:-}
[[ -x $drag_source ]] || die "no drag source program (VERANDEL_DRAG_SOURCE)"
mkdir -p "$tmp/camera/series"
for name in one two three; do
  cp "$movies/video-qcelp.amc" "$tmp/camera/series/$name.amc"
done
start_program runtime
env -i PATH="$PATH" HOME="$tmp/home" DISPLAY="$DISPLAY" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb \
  "$drag_source" "$tmp/camera/series/one.amc" "$tmp/camera/series/two.amc" "$tmp/camera/series/three.amc" \
  >"$tmp/drag.log" 2>&1 &
drag_pid=$!
source_window() { xdotool search --onlyvisible --pid "$drag_pid" --name '^drag source$' 2>/dev/null | head -1; }
wait_for 60 source_window >/dev/null || die "the drag source did not appear: $(cat "$tmp/drag.log")"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
target_x=$((X + 230)) target_y=$((Y + menu + 250))
eval "$(xdotool getwindowgeometry --shell "$(source_window)")"
# Press in the source, move out of it in steps as a hand does, release over the page.
xdotool mousemove $((X + 80)) $((Y + 40)) mousedown 1
sleep 0.3
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((X + 80 + (target_x - X - 80) * step / 10)) $((Y + 40 + (target_y - Y - 40) * step / 10))
  sleep 0.15
done
sleep 0.5
xdotool mouseup 1
wait_for 20 grep -q 'drop accepted' "$tmp/drag.log" || fail "the window did not take the drop: $(cat "$tmp/drag.log")"
batch_open() { a11y_dump && a11y_window 複数のムービー | grep -q .; }
wait_for 30 batch_open || die "the list of several movies did not appear"
a11y_dump
for name in one.amc two.amc three.amc; do
  grep -qF "$name" <(a11y_window 複数のムービー) || fail "the list has no row for $name"
done
clear_clipboard
a11y_click "push button" すべて作成 複数のムービー
summary_open() { a11y_dump && a11y_window 情報 | grep -q 'タグを作成しました'; }
wait_for 60 summary_open || die "no summary after すべて作成"
if a11y_window 情報 | awk -F'\t' '$2 == "label" && $3 == "3 件のタグを作成しました。" { f = 1 } END { exit !f }'; then
  pass "several movies: the summary reads '3 件のタグを作成しました。'"
else
  fail "several movies: the summary reads: $(a11y_window 情報)"
fi
xdotool key Return
summary_gone() { a11y_dump && ! a11y_window 情報 | grep -q .; }
wait_for 10 summary_gone || die "the summary did not close on Enter"
# 結果 of each row, read where the list shows it at its own size: a cell on the screen, within
# the list's width, without a sideways scroll.
a11y_dump
results=$(a11y_window 複数のムービー | awk -F'\t' '
  $2 == "table" && $3 == "ムービーの一覧" { split($6, t, ","); next }
  $2 == "table cell" && $3 == "作成しました" && $4 ~ /showing/ {
    split($6, c, ","); if (c[1] >= t[1] && c[1] + c[3] <= t[1] + t[3]) n++ }
  END { print n + 0 }')
if [[ $results == 3 ]]; then
  pass "several movies: 結果 reads '作成しました' in each of the 3 rows, on the screen"
else
  fail "several movies: $results of 3 rows show 結果 '作成しました' within the list: $(a11y_window 複数のムービー | grep 'table')"
fi
# The picture of the list for the README, with its results.
shoot_window 複数のムービー batch-list
a11y_click "push button" 閉じる 複数のムービー
wait_for 10 dialog_gone || die "the list did not close on 閉じる"
refocus_main
wait_for 20 clipboard_has_tag || die "no tags on the clipboard after the list"
: >"$tmp/expected"
for name in one two three; do
  expected_tag "../movies/$name.amc" no "$name" 20,104 "$name" 20104 devdl1q >>"$tmp/expected"
  cmp -s "$movies/video-qcelp.amc" "$tmp/site/movies/$name.amc" || fail "$name.amc was not copied whole into the site"
done
compare_tag "several movies"
expect_notice "several movies: the confirmation" "タグ 3 件をクリップボードにコピーしました"
quit_with_ctrl_q
check_section dltitle_history "Items0=three
Items1=two
Items2=one
Items3=second clip
Items4=opened clip
Items5=Clip 2
Items6=exact
Items7=$title1
Items8=clip01"

# --- Case 5: the site: its dialog, links by its address, a movie outside it -------------
echo "== a site =="
start_program runtime
# The program's showing window of that title (Qt adds " — Verandel" to a dialog's), and
# whether it shows.
window_named() {
  local w name
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    name=$(xdotool getwindowname "$w" 2>/dev/null)
    [[ $name == "$1" || $name == "$1 — Verandel" ]] && { echo "$w"; return 0; }
  done
}
window_open() { [[ -n $(window_named "$1") ]]; }
window_gone() { [[ -z $(window_named "$1") ]]; }
click 227 $((menu + 186)) # the title box, as a user starts
menu_keys s "設定(S)" w "サイト(W)..."
wait_for 20 window_open サイト || die "設定 → サイト opened no dialog"
a11y_dump
a11y_click "push button" "追加(A)..." サイト
folders=フォルダを選択してください。
wait_for 20 window_open "$folders" || die "追加 opened no folder dialog"
xdotool windowfocus "$(window_named "$folders")" 2>/dev/null
sleep 0.5
xdotool type --delay 15 "$tmp/site"
sleep 0.3
xdotool key Return
if ! wait_for 3 window_gone "$folders"; then
  xdotool key Return
  wait_for 10 window_gone "$folders" || die "the folder dialog did not take the typed folder"
fi
# Back in the site dialog, the focus is in the address field: typed there.
xdotool windowfocus "$(window_named サイト)" 2>/dev/null
sleep 0.5
xdotool type --delay 60 "https://Example.JP/~user"
sleep 0.3
a11y_dump
grep -qF "$tmp/site/" <(a11y_window サイト) && pass "site dialog: the folder chosen is listed" ||
  fail "site dialog: no row for $tmp/site/: $(a11y_window サイト)"
a11y_click "push button" OK サイト
wait_for 10 window_gone サイト || die "the site dialog did not close on OK"
check_section sites "Root0=$tmp/site/
Address0=https://example.jp/~user/"
refocus_main
# 設定 → リンク → 絶対アドレス with the keys; a screen reader finds the first item ticked.
xdotool key alt+s
wait_for 10 menu_showing "リンク(K)" || die "Alt+S did not open 設定"
xdotool key k
wait_for 10 menu_showing "絶対アドレス(A)" || die "K did not open リンク"
a11y_dump
if [[ $(a11y_states "menu item" "ページからの相対パス(P)") == *checked* &&
  $(a11y_states "menu item" "絶対アドレス(A)") != *checked* ]]; then
  pass "リンク: ページからの相対パス is the ticked item"
else
  fail "リンク: $(grep -F 'ページからの相対パス' "$tmp/a11y")"
fi
xdotool key a
sleep 0.5
refocus_main
click 122 $((menu + 13)) # the tab "直接作成"
type_into_dialog $((page_x + 431)) $((page_y + 84)) "$tmp/site/movies/My Clips/Clip 2.amc" "open dialog"
press_make_and_read_clipboard
address='https://example.jp/~user/movies/My%20Clips/Clip%202.amc'
expected_tag "$address" no 'Clip 2' 4,059 'Clip 2' 4059 devdl1bq >"$tmp/expected"
compare_tag "a site"
expect_notice "a site: the line names the movie's address" "$address のタグをコピーしました"
# A movie outside the site, linked from the page: the question, いいえ by Enter.
xdotool key alt+s
wait_for 10 menu_showing "リンク(K)" || die "Alt+S did not open 設定"
xdotool key k
wait_for 10 menu_showing "ページからの相対パス(P)" || die "K did not open リンク"
xdotool key p
sleep 0.5
refocus_main
type_into_dialog $((page_x + 431)) $((page_y + 84)) "$tmp/camera/Clip01.amc" "open dialog"
press_make
wait_for 20 window_open 確認 || die "no question for a movie outside the site"
a11y_dump
if a11y_window 確認 | grep -qF "ezMovieの置き場所がサイト（$tmp/site/）の外にあるため"; then
  pass "question: a movie outside the site is asked about"
else
  fail "question: $(a11y_window 確認)"
fi
xdotool key Return
wait_for 10 window_gone 確認 || die "the question did not close on Enter"
refocus_main
sleep 0.5
clipboard_has_tag && fail "question: いいえ, the default, still made a tag" || pass "question: いいえ makes no tag"
quit_with_ctrl_q
check_section link "Kind=0"
check_section sites "Root0=$tmp/site/
Address0=https://example.jp/~user/"

finish_checks "all end-to-end checks passed" "$tmp/app.log"

#!/usr/bin/env bash
# A user's run of the Windows program under Wine, driven only through X input: the program
# folder is copied onto drive C: with a settings file in code page 932 beside the .exe, the
# direct page makes a tag for a movie in a folder with a Japanese name (映像なし and 音声 set
# from what the reader finds in it), and Ctrl+Q must write the settings back in code page
# 932. Then verandel make, through verandel.exe and through verandel.com as cmd finds it.
# Usage: wine_run.sh <program folder (build-windows/dist)> [folder for screenshots on failure]
# Runs inside scripts/windows-test.sh, which provides DISPLAY (Xvfb), WINEPREFIX (a prefix
# whose wineserver is running) and LC_ALL=ja_JP.UTF-8. With VERANDEL_E2E_SCREENSHOTS=<folder>
# it saves the window after the make as windows-direct-page.png (the README's picture).
set -uo pipefail

dist=${1:?usage: wine_run.sh <program folder> [failure screenshot folder]}
shots=${2:-}
[[ -f $dist/verandel.exe ]] || { echo "FAIL: no verandel.exe in $dist (scripts/windows-build.sh)" >&2; exit 1; }
# Everything lives on the prefix's drive C:, so the program sees "C:\..." paths.
name=e2e
source "$(dirname "$0")/wine_setup.sh"

sjis() { iconv -f UTF-8 -t CP932; }

# The program's folder, the site with a movie folder named 表示 (its second byte in code page
# 932 is the "\" byte 0x5C), and the settings file in code page 932.
cp -r "$dist" "$tmp/app"
mkdir -p "$tmp/site/pages" "$tmp/site/movies/表示"
cp "$here/../fixtures/movies/qcelp-sqcp-only.amc" "$tmp/site/movies/表示/Clip 2.amc"
pages="$win\\site\\pages\\"
movies="$win\\site\\movies\\表示\\"
ini=$tmp/app/verandel.ini
printf '[dirs]\r\nhtml_dir=%s\r\nmovie_dir=%s\r\n' "$pages" "$movies" | sjis >"$ini"


# A click under Wine takes the window longer to answer.
click_pause=0.5

clipboard_has_tag() {
  timeout 5 xclip -o -selection clipboard >"$tmp/clip" 2>/dev/null && grep -q '</object>' "$tmp/clip"
}

start_program "$tmp/app" "$win\\app\\verandel.exe"

# The client area: 458 x 484 below the menu bar.
geometry=$(xdotool getwindowgeometry "$main")
width=$(sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p' <<<"$geometry")
height=$(sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p' <<<"$geometry")
menu=$((height - 484))
if [[ $width == 458 ]] && ((menu >= 15 && menu < 60)); then
  pass "window 458 x 484 below a menu bar of $menu pixels"
else
  die "unexpected window size: $geometry"
fi
page_x=3
page_y=$((menu + 28))

# The direct page; the open dialog starts in the movie folder of the settings.
click 122 $((menu + 13))
click $((page_x + 431)) $((page_y + 84))
wait_for 30 dialog_open || die "the open dialog did not appear"
xdotool windowfocus "$(dialog_window)" 2>/dev/null
sleep 0.5
xdotool type --delay 60 'Clip 2.amc'
sleep 0.3
xdotool key Return
wait_for 15 dialog_gone || die "the open dialog did not take the typed name"
sleep 0.5
click 89 $((menu + 293))  # ショートストリーミング
click 227 $((menu + 224)) # the standby text
xdotool key ctrl+a
xdotool type --delay 60 'Second clip'
sleep 0.3
click 355 $((menu + 293))   # タグ作成＋コピー
wait_for 20 clipboard_has_tag || die "no tag on the clipboard: $(cat "$tmp/clip" 2>/dev/null)"

wide=$'\xe3\x80\x80' # U+3000
# The tag of the direct page for Clip 2 (QCELP without a picture), short stream, standby text
# "Second clip".
direct_tag() {
  printf '<object data=../movies/表示/Clip%%202.amc type="application/x-mpeg" copyright="yes" \r\n'
  printf '    standby="Second clip (4,059byte)">\r\n'
  printf '%s<param name="title" value="Clip 2" valuetype="data" />\r\n' "$wide"
  printf '%s<param name="size" value="4059" valuetype="data" />\r\n' "$wide"
  printf '%s<param name="disposition" value="devdl2bq" valuetype="data" />\r\n' "$wide"
  printf '</object>\r\n\r\n'
}
direct_tag | tr -d '\r' >"$tmp/expected" # Wine hands text to X programs with LF line ends
if cmp -s "$tmp/clip" "$tmp/expected"; then
  pass "direct page: the clipboard holds the expected tag"
else
  fail "direct page: the clipboard differs from the expected tag"
  diff <(od -c "$tmp/expected") <(od -c "$tmp/clip") | head -20 >&2
fi
if [[ -n ${VERANDEL_E2E_SCREENSHOTS:-} ]]; then
  xdotool mousemove 0 0
  sleep 1
  mkdir -p "$VERANDEL_E2E_SCREENSHOTS"
  import -window "$main" "$VERANDEL_E2E_SCREENSHOTS/windows-direct-page.png" || fail "no screenshot"
fi

# A second start while the window is open hands over to it and ends; no second window.
(cd "$tmp/app" && exec timeout 60 "$wine" "$win\\app\\verandel.exe") >"$tmp/second.log" 2>&1
status=$?
windows=$(xdotool search --onlyvisible --name '^Verandel$' 2>/dev/null | wc -l)
[[ $status == 0 && $windows == 1 ]] && pass "a second start hands over to the open window and ends with 0" ||
  fail "a second start: exit status $status, $windows main windows: $(cat "$tmp/second.log")"

quit_program

# The settings file beside the .exe, rewritten whole in code page 932.
{
  printf '[dirs]\r\nhtml_dir=%s\r\nmovie_dir=%s\r\n\r\n' "$pages" "$movies"
  printf '[History]\r\nCount=10\r\n\r\n[AlwaysTop]\r\nChecked=0\r\n\r\n[LowerCase]\r\nChecked=1\r\n\r\n'
} | sjis >"$tmp/ini-head"
{
  printf '[dltitle_history]\r\nItems0=Clip 2\r\n\r\n'
  printf '[standby_history]\r\nItems0=Second clip\r\nItems1=Clip 2\r\n\r\n'
} >"$tmp/ini-tail"
head -c "$(stat -c %s "$tmp/ini-head")" "$ini" | cmp -s - "$tmp/ini-head" ||
  fail "settings: [dirs] and the options differ from those expected in code page 932: $(od -c "$ini" | head -8)"
tail -c "$(stat -c %s "$tmp/ini-tail")" "$ini" | cmp -s - "$tmp/ini-tail" ||
  fail "settings: the history lists differ: $(tr -d '\r' <"$ini" | tail -8)"
if grep -q '^\[WindowPlacement\]' "$ini" && [[ $(grep -c $'MainForm.*=-\\?[0-9]*\r$' "$ini") == 5 ]]; then
  pass "settings: verandel.ini beside the .exe in code page 932"
else
  fail "settings: no window placement: $(tr -d '\r' <"$ini")"
fi

# `verandel.exe make` from a shell, its output redirected to files: the same tag in code page
# 932 with CR LF, a failure on standard error in the ANSI code page, the exit statuses, and
# the settings file beside the program left as it is.
ini_sum=$(md5sum <"$ini")
run_make() {
  (cd "$tmp/app" && exec "$wine" "$win\\app\\verandel.exe" make "$@") >"$tmp/make.out" 2>"$tmp/make.err"
}
run_make -p "$pages" --stream -s 'Second clip' "${movies}Clip 2.amc"
status=$?
if [[ $status == 0 ]] && cmp -s "$tmp/make.out" <(direct_tag | sjis) && [[ ! -s $tmp/make.err ]]; then
  pass "verandel make: the window's tag in code page 932, exit status 0"
else
  fail "verandel make: exit status $status, output $(od -c "$tmp/make.out" | head -5), errors $(cat "$tmp/make.err")"
fi
run_make -p "$pages" --sound qcelp --picture yes "${movies}none.amc"
status=$?
message=$(iconv -f CP932 -t UTF-8 <"$tmp/make.err")
# The message names the file and the reason after its first line.
if [[ $status == 1 && $message == "${movies}none.amc: ファイルサイズの取得に失敗しました 「${movies}none.amc」というファイルはありません。 / could not get the file's size: no such file"$'\r' && ! -s $tmp/make.out ]]; then
  pass "verandel make: a missing movie fails with its message and the reason, exit status 1"
else
  fail "verandel make: for a missing movie exit status $status, message '$message'"
fi
run_make "${movies}Clip 2.amc"
status=$?
[[ $status == 2 ]] && pass "verandel make: no page folder is a usage error" ||
  fail "verandel make: without a page folder exit status $status: $(cat "$tmp/make.err")"
[[ $(md5sum <"$ini") == "$ini_sum" ]] && pass "verandel make: the settings file is left alone" ||
  fail "verandel make: the settings file changed"

# verandel make typed at a prompt: cmd finds verandel.com before verandel.exe in the program's
# folder, waits for it and takes its exit status; the output goes to a pipe or to a file.
page_dir=$win\\site\\pages
in_app() { (cd "$tmp/app" && exec "$wine" cmd /c "$@"); }
in_app verandel make -p "$page_dir" --stream -s 'Second clip' "${movies}Clip 2.amc" 2>"$tmp/com.err" | cat >"$tmp/com.out"
status=${PIPESTATUS[0]}
if [[ $status == 0 ]] && cmp -s "$tmp/com.out" <(direct_tag | sjis); then
  pass "verandel.com: the tag to a pipe, exit status 0"
else
  fail "verandel.com to a pipe: exit status $status, output $(od -c "$tmp/com.out" | head -5), errors $(cat "$tmp/com.err")"
fi
in_app verandel make -p "$page_dir" --stream -s 'Second clip' "${movies}Clip 2.amc" '>' "$win\\com.txt" 2>"$tmp/com.err"
status=$?
if [[ $status == 0 ]] && cmp -s "$tmp/com.txt" <(direct_tag | sjis); then
  pass "verandel.com: the tag to a file, exit status 0"
else
  fail "verandel.com to a file: exit status $status, output $(od -c "$tmp/com.txt" 2>&1 | head -5), errors $(cat "$tmp/com.err")"
fi
in_app verandel make -p "$page_dir" "${movies}none.amc" >"$tmp/com.out" 2>"$tmp/com.err"
status=$?
[[ $status == 1 && ! -s $tmp/com.out && -s $tmp/com.err ]] && pass "verandel.com: a missing movie, exit status 1" ||
  fail "verandel.com: for a missing movie exit status $status, errors $(cat "$tmp/com.err")"
# An interactive prompt, which does not wait for a window program: the status and the output
# are there before the next command runs.
printf 'verandel make -p %s "%sClip 2.amc"
echo status=%%ERRORLEVEL%%
verandel make -p %s "%snone.amc"
echo status=%%ERRORLEVEL%%
exit
' \
  "$page_dir" "$movies" "$page_dir" "$movies" | iconv -f UTF-8 -t CP932 >"$tmp/typed"
(cd "$tmp/app" && exec "$wine" cmd <"$tmp/typed") >"$tmp/prompt.out" 2>"$tmp/prompt.err"
prompt=$(iconv -f CP932 -t UTF-8 <"$tmp/prompt.out" | tr -d '\r')
if [[ $prompt == *'</object>'*'status=0'*'status=1'* ]]; then
  pass "verandel.com: an interactive cmd waits for each make and gets its status"
else
  fail "verandel.com at an interactive prompt: $prompt $(cat "$tmp/prompt.err")"
fi

finish_checks "all Windows end-to-end checks passed" "$tmp/app.log"

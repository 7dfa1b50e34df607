#!/usr/bin/env bash
# The installer under Wine, as a user without administrator rights runs it: a silent install
# into the user's programs folder, with the licences beside the program, verandel make run from
# there on a committed movie with its sound and picture taken from the movie, the Start menu
# entry, the .amc file type and the programs list in the user's registry, the settings beside
# the installed program (its folder is the user's), then a silent uninstall that removes every
# file and key it made and keeps the settings.
# Usage: wine_install.sh <verandel-<version>-win64-setup.exe> <program folder it holds (dist)>
# Runs inside scripts/windows-test.sh, which provides DISPLAY (Xvfb), WINEPREFIX (a fresh
# prefix whose wineserver is running) and LC_ALL=ja_JP.UTF-8.
set -uo pipefail

setup=${1:?usage: wine_install.sh <setup.exe> <program folder>}
dist=${2:?usage: wine_install.sh <setup.exe> <program folder>}
[[ -f $setup ]] || { echo "FAIL: no $setup (scripts/windows-build.sh --installer)" >&2; exit 1; }
name=install
source "$(dirname "$0")/wine_setup.sh"

winvar() { "$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
unix_path() { "$wine" winepath -u "$1" 2>/dev/null; }
reg_has() { "$wine" reg query "$@" >/dev/null 2>&1; }
# The value's data from reg's listing, which is in code page 932: "    (既定)    REG_SZ    data".
reg_value() { "$wine" reg query "$@" 2>/dev/null | iconv -f CP932 -t UTF-8 | tr -d '\r' | sed -n 's/^ *[^ ]* *REG_[A-Z_]* *//p'; }

local_appdata=$(winvar LOCALAPPDATA)
installed_win=$local_appdata\\Programs\\Verandel
installed=$(unix_path "$installed_win")
shortcut=$(unix_path "$(winvar APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Verandel.lnk")
[[ -n $installed && -n $shortcut && $installed_win == ?:\\* ]] || die "no user folders in the prefix: '$installed_win'"
classes='HKCU\Software\Classes'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Verandel'
dist_files() { (cd "$dist" && find . -type f | sort); }
# The settings an earlier run kept.
rm -rf "$installed"

timeout 300 "$wine" "$setup" /S
status=$?
[[ $status == 0 ]] || die "the silent install ended with status $status"
if [[ -f $installed/uninstall.exe ]] && diff <(dist_files) <(cd "$installed" && find . -type f ! -name uninstall.exe | sort) >&2; then
  pass "install: the program folder in $installed_win, with its uninstaller"
else
  fail "install: $installed does not hold the program folder and uninstall.exe"
fi
licences=(LICENSE.txt)
for text in "$dist"/licenses/*.txt; do licences+=("licenses/${text##*/}"); done
unlike=
for text in "${licences[@]}"; do cmp -s "$installed/$text" "$dist/$text" || unlike+=" $text"; done
[[ -z $unlike ]] && pass "install: LICENSE.txt and $((${#licences[@]} - 1)) libraries' licences beside the program" ||
  fail "install: not as in the program folder:$unlike"
[[ -f $shortcut ]] && pass "install: the Start menu entry" || fail "install: no $shortcut"
reg_has "$classes\\.amc\\OpenWithProgids" /v Verandel.amc && [[ $(reg_value "$classes\\.amc" /ve) == Verandel.amc ]] &&
  pass "install: .amc offers Verandel.amc and opens with it" || fail "install: .amc is not associated"
open_command=$(reg_value "$classes\\Verandel.amc\\shell\\open\\command" /ve)
[[ $open_command == "\"$installed_win\\verandel.exe\" \"%1\"" ]] && pass "install: Verandel.amc opens the installed verandel.exe" ||
  fail "install: the open command is '$open_command'"
[[ $(reg_value "$uninstall_key" /v QuietUninstallString) == "\"$installed_win\\uninstall.exe\" /S" ]] &&
  pass "install: listed among the user's programs" || fail "install: no uninstall entry"

# verandel make from the installed folder, as a prompt there starts it: 音声 and 映像なし from
# the movie (--sound and --picture auto).
mkdir -p "$tmp/pages" "$tmp/movies"
cp "$here/../fixtures/movies/qcelp-sqcp-only.amc" "$here/../fixtures/movies/video-mp3.amc" "$tmp/movies/"
(cd "$installed" && exec "$wine" cmd /c verandel make -p "$win\\pages" --sound auto \
  "$win\\movies\\qcelp-sqcp-only.amc" "$win\\movies\\video-mp3.amc") >"$tmp/make.out" 2>"$tmp/make.err"
status=$?
dispositions=$(iconv -f CP932 -t UTF-8 <"$tmp/make.out" | sed -n 's/.*name="disposition" value="\([a-z0-9]*\)".*/\1/p' | tr '\n' ' ')
if [[ $status == 0 && $dispositions == "devdl1bq devdl1m " ]]; then
  pass "installed verandel make: QCELP without a picture and MP3 with one, from the movies"
else
  fail "installed verandel make: status $status, dispositions '$dispositions', errors $(iconv -f CP932 -t UTF-8 <"$tmp/make.err")"
fi

# The window from the Start menu's target, closed with Ctrl+Q: the user can write the program's
# folder, so the settings go beside the program, not into the user's application data.
start_program "$tmp" "$installed_win\\verandel.exe"
quit_program
own_settings=$(unix_path "$local_appdata\\Verandel\\verandel.ini")
if [[ -f $installed/verandel.ini && ! -e $own_settings ]] && grep -q '^\[WindowPlacement\]' "$installed/verandel.ini"; then
  pass "settings: verandel.ini beside the installed program"
else
  fail "settings: not beside the installed program ($(ls "$installed" | tr '\n' ' '); $own_settings)"
fi

# The uninstaller copies itself away and returns at once: wait for it to have finished.
"$wine" "$installed_win\\uninstall.exe" /S
uninstalled() { [[ ! -e $installed/uninstall.exe && ! -e $installed/verandel.exe ]] && ! reg_has "$uninstall_key"; }
wait_for 120 uninstalled || fail "uninstall: the program or its entry is still there"
left=$(cd "$installed" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
[[ $left == "./verandel.ini " ]] && pass "uninstall: every installed file is gone, the settings are kept" ||
  fail "uninstall: left in the program folder: '$left'"
rm -rf "$installed"
[[ ! -e $shortcut ]] && pass "uninstall: no Start menu entry" || fail "uninstall: the Start menu entry is left"
if ! reg_has "$classes\\Verandel.amc" && ! reg_has "$classes\\.amc" && ! reg_has "$classes\\Applications\\verandel.exe"; then
  pass "uninstall: the file type keys are gone"
else
  fail "uninstall: file type keys are left"
fi

finish_checks "all installer checks passed"

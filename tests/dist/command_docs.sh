#!/usr/bin/env bash
# The manual page renders without a warning, and it, the bash completion and the program's
# --help name the same options; the completion offers them, their values and .amc files.
#   command_docs.sh PROGRAM MANUAL COMPLETION
set -uo pipefail
program=$1 manual=$2 completion=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$manual" 2>&1 >"$work/manual.txt")
[[ -z $warnings ]] || fail "man --warnings: $warnings"
grep -q 'verandel make' "$work/manual.txt" || fail "the manual page rendered empty"
grep -q 'verandel check' "$work/manual.txt" || fail "the manual page says nothing of verandel check"

options() { grep -o -E -- '--[a-z][a-z0-9-]+' | sort -u; }
"$program" make --help | options >"$work/help-make"
"$program" check --help | options >"$work/help-check"
[[ -s $work/help-make && -s $work/help-check ]] || fail "no options in --help"
sort -u "$work/help-make" "$work/help-check" >"$work/help"
options <"$work/manual.txt" >"$work/man"
diff -u "$work/help" "$work/man" || fail "the manual page and --help name different options"

[[ -f /usr/share/bash-completion/bash_completion ]] || fail "bash-completion is not installed"
# Each line: the words typed so far, the last being completed; what must be offered.
complete_words() {
  bash --norc -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    _verandel verandel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"
  ' bash "$completion" "$@"
}
for command in make check; do
  complete_words verandel $command -- | sort -u >"$work/completed"
  diff -u <(grep -v -x -e '--help' -e '--version' "$work/help-$command") \
    <(grep -v -x -e '--help' -e '--version' "$work/completed") ||
    fail "the completion after 'verandel $command --' differs from its --help"
done
[[ $(complete_words verandel make --sound '' | sort | tr '\n' ' ') == "auto mp3 none qcelp " ]] ||
  fail "--sound values: $(complete_words verandel make --sound '')"
[[ $(complete_words verandel make --encoding '' | sort | tr '\n' ' ') == "cp932 utf-8 " ]] ||
  fail "--encoding values"
[[ $(complete_words verandel make --link '' | sort | tr '\n' ' ') == "absolute relative root " ]] ||
  fail "--link values: $(complete_words verandel make --link '')"
mkdir -p "$work/files/sub"
touch "$work/files/clip.amc" "$work/files/notes.txt"
got=$(cd "$work/files" && complete_words verandel make -p . '' | sort | tr '\n' ' ')
[[ $got == "clip.amc sub " ]] || fail "movies offered: $got"
got=$(cd "$work/files" && complete_words verandel make -p '' | sort | tr '\n' ' ')
[[ $got == "sub " ]] || fail "folders offered for -p: $got"
got=$(cd "$work/files" && complete_words verandel make --site-root '' | sort | tr '\n' ' ')
[[ $got == "sub " ]] || fail "folders offered for --site-root: $got"
got=$(complete_words verandel ma)
[[ $got == make* ]] || fail "the command offered: $got"
got=$(complete_words verandel ch)
[[ $got == check* ]] || fail "the command offered: $got"
[[ $(complete_words verandel check --page-encoding '' | sort | tr '\n' ' ') == "cp932 euc-jp utf-8 " ]] ||
  fail "--page-encoding values"
touch "$work/files/index.html" "$work/files/page.xhtml"
got=$(cd "$work/files" && complete_words verandel check '' | sort | tr '\n' ' ')
[[ $got == "index.html page.xhtml sub " ]] || fail "pages offered: $got"
got=$(cd "$work/files" && complete_words verandel check --site-root '' | sort | tr '\n' ' ')
[[ $got == "sub " ]] || fail "folders offered for --site-root: $got"
echo "manual page, --help and completion agree"

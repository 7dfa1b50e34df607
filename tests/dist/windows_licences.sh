#!/usr/bin/env bash
# The licences handed out with the Windows program, as a user finds them in the program folder
# and in the zip: Verandel's LICENSE.txt, and in licenses\ one text for each library the folder
# holds, each with its licence's own words, complete where the library's terms ask for the
# whole licence. Every line ends in CRLF, as Notepad shows it.
# Usage: windows_licences.sh <program folder (dist)> <its zip> <LICENSE> [library...]
# The libraries that not every build holds (the reader's, Gumbo) are named by CMake; an empty
# name stands for one that this build lacks.
set -uo pipefail
dist=${1:?usage: windows_licences.sh <program folder> <zip> <LICENSE> [library...]}
zip=${2:?} licence=${3:?}
shift 3
libraries=()
for name in "$@"; do [[ -z $name ]] || libraries+=("$name"); done
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
command -v unzip >/dev/null || { fail "unzip is not installed (scripts/packages-windows.txt)"; exit 1; }

# What each text must say, lines of it that only the right text holds.
declare -A says=(
  [qtbase]='The Qt Company|GNU LESSER GENERAL PUBLIC LICENSE|GNU GENERAL PUBLIC LICENSE'
  [qttranslations]='qttranslations|GNU GENERAL PUBLIC LICENSE'
  [freetype]='The FreeType Project LICENSE'
  [harfbuzz]='HarfBuzz'
  [pcre2]='University of Cambridge'
  [libpng]='PNG Reference Library'
  [double-conversion]='V8 project authors'
  [zlib]='Jean-loup Gailly'
  [gcc-runtime]='GCC RUNTIME LIBRARY EXCEPTION|GNU GENERAL PUBLIC LICENSE'
  [mingw-w64]='winpthreads'
  [mediainfolib]='Upstream-Name: libmediainfo|MediaArea'
  [zenlib]='Upstream-Name: libzen|MediaArea'
  [gumbo]='Google|Apache License'
)
expected=(qtbase qttranslations freetype harfbuzz pcre2 libpng double-conversion zlib gcc-runtime mingw-w64 "${libraries[@]}")

crlf_only() { ! LC_ALL=C grep -q $'[^\r]$\|^$' "$1"; }

[[ -f $dist/LICENSE.txt ]] && cmp -s <(tr -d '\r' <"$dist/LICENSE.txt") "$licence" ||
  fail "LICENSE.txt is not Verandel's LICENSE"
crlf_only "$dist/LICENSE.txt" || fail "LICENSE.txt has lines without CRLF"
for name in "${expected[@]}"; do
  text=$dist/licenses/$name.txt
  [[ -n ${says[$name]:-} ]] || { fail "no words known for the licence of $name"; continue; }
  [[ -s $text ]] || { fail "no licenses/$name.txt, or it is empty"; continue; }
  IFS='|' read -ra lines <<<"${says[$name]}"
  for line in "${lines[@]}"; do
    grep -qF "$line" "$text" || fail "licenses/$name.txt does not say '$line'"
  done
  crlf_only "$text" || fail "licenses/$name.txt has lines without CRLF"
done
# Nothing there that the folder does not hold.
for text in "$dist"/licenses/*; do
  name=$(basename "$text" .txt)
  [[ " ${expected[*]} " == *" $name "* ]] || fail "licenses/$(basename "$text") is for nothing the folder holds"
done

# The zip carries the same texts.
top=$(basename "$zip" .zip)
texts=(LICENSE.txt)
for name in "${expected[@]}"; do texts+=("licenses/$name.txt"); done
for text in "${texts[@]}"; do
  [[ -f $dist/$text ]] || continue
  unzip -p "$zip" "$top/$text" 2>/dev/null | cmp -s - "$dist/$text" || fail "the zip does not hold $top/$text as the folder does"
done

((failed)) && exit 1
echo "windows licences: LICENSE.txt and ${#expected[@]} libraries' licences in the folder and the zip (${expected[*]})"

#!/usr/bin/env bash
# The Debian package as a package manager and a user meet it: CPack makes it from the build,
# lintian finds no error in it, its copyright file gives the project's licence (LICENSE) as
# Debian's format asks, it recommends the forms' font and Qt's Japanese texts, and the program
# unpacked from it makes a tag from a real movie, read by the reader that came in the package
# and by no other: no path of the build is in the programs, and with the package's reader gone
# the build's own reader is not run. The command line works without the window's module, and
# the window does not start without the package's.
#   debian_package.sh <build folder> <a movie> <LICENSE> <the build's reader>
set -uo pipefail
build=${1:?usage: debian_package.sh <build folder> <movie> <LICENSE> <built reader>} movie=${2:?} licence=${3:?}
built_reader=${4:?}
source=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack lintian dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/packages.txt)"
done
tmp=$(mktemp -d "${TMPDIR:-/tmp}/verandel-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

(cd "$build" && cpack -B "$tmp/out") >"$tmp/cpack.log" 2>&1 || fail "cpack: $(tail -20 "$tmp/cpack.log")"
deb=$(ls "$tmp"/out/verandel_*_*.deb 2>/dev/null | head -1)
[[ -n $deb ]] || fail "no verandel_<version>_<arch>.deb made: $(tail -5 "$tmp/cpack.log")"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
lintian --no-tag-display-limit "$deb" >"$tmp/lintian.log" 2>&1
grep -v 'running with root privileges' "$tmp/lintian.log"
! grep -q '^E:' "$tmp/lintian.log" || fail "lintian reports errors"
dpkg-deb -f "$deb" Depends | grep -q libmediainfo || fail "MediaInfoLib is not among the dependencies"
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in fonts-ipafont-gothic qt6-translations-l10n; do
  grep -qw "$package" <<<"$recommends" || fail "$package is not recommended: Recommends: $recommends"
done
dpkg-deb -f "$deb" Depends | grep -q libgumbo1 || fail "Gumbo is not among the dependencies"

dpkg-deb -x "$deb" "$tmp/root" || fail "the package does not unpack"
for file in usr/bin/verandel usr/libexec/verandel/verandel-reader usr/share/applications/verandel.desktop \
  usr/share/metainfo/org.example.verandel.metainfo.xml usr/share/man/man1/verandel.1.gz \
  usr/share/doc/verandel/copyright; do
  [[ -e $tmp/root/$file ]] || fail "the package lacks /$file"
done
# The licence's text, its lines indented by one space and its empty lines a lone dot.
copyright=$tmp/root/usr/share/doc/verandel/copyright
sed -n '/^License: MIT$/,/^[^ ]/{/^ /p}' "$copyright" | sed 's/^ //; s/^\.$//' >"$tmp/licence"
cmp -s "$tmp/licence" <(sed -n '/^Permission/,$p' "$licence") || fail "the copyright file does not give LICENSE's text as License: MIT"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$licence")" "$copyright" || fail "the copyright file does not name LICENSE's holder and years"
file "$tmp/root/usr/bin/verandel" | grep -q 'not stripped' && fail "the program is not stripped"
mkdir -p "$tmp/site/pages"
cp "$movie" "$tmp/site/clip.amc"
out=$(cd "$tmp/site" && env -u DISPLAY "$tmp/root/usr/bin/verandel" make -p pages --encoding utf-8 clip.amc) ||
  fail "the unpacked program did not make the tag"
grep -q 'value="devdl1q"' <<<"$out" || fail "the tag does not say what the movie holds: $out"
# The check, with the Gumbo it opens: the tag just made is right, one with a wrong size is not.
printf '%s' "$out" >"$tmp/site/pages/index.html"
sed 's/value="[0-9]*" valuetype/value="1" valuetype/' "$tmp/site/pages/index.html" >"$tmp/site/pages/wrong.html"
checked=$(cd "$tmp/site" && env -u DISPLAY "$tmp/root/usr/bin/verandel" check --encoding utf-8 2>/dev/null)
[[ $? == 1 && $checked == "pages/wrong.html:4:"*"the size parameter is not the movie's size"* ]] ||
  fail "the unpacked program's check found: $checked"

window=$(cd "$tmp/root" && find usr/lib -name verandel-window.so)
[[ -n $window ]] || fail "the package lacks the window's module verandel-window.so"
for file in usr/bin/verandel usr/libexec/verandel/verandel-reader "$window"; do
  for path in "$(realpath "$build")" "$source"; do
    ! grep -qF "$path" "$tmp/root/$file" || fail "/$file holds the path $path of the build"
  done
done
[[ -x $built_reader ]] || fail "no reader at $built_reader"
rm "$tmp/root/usr/libexec/verandel/verandel-reader"
out=$(cd "$tmp/site" && env -u DISPLAY "$tmp/root/usr/bin/verandel" make -p pages --encoding utf-8 clip.amc 2>&1)
grep -qF '(the movie reader is missing)' <<<"$out" ||
  fail "the unpacked program without its reader did not say it is missing: $out"
# The command line needs no window; the window's start needs its own module, not the build's.
rm "$tmp/root/$window"
out=$(cd "$tmp/site" && env -u DISPLAY "$tmp/root/usr/bin/verandel" make -p pages --encoding utf-8 --sound qcelp \
  --picture yes clip.amc) || fail "the unpacked program without its window did not make the tag"
out=$(env -u DISPLAY "$tmp/root/usr/bin/verandel" 2>&1) && fail "the unpacked program without its window started"
grep -qF 'the window is missing' <<<"$out" || fail "the unpacked program without its window did not say so: $out"
echo "debian package: all checks passed"

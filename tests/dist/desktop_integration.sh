#!/usr/bin/env bash
# What lets a desktop offer Verandel for .amc files, as `cmake --install` puts it: the desktop
# entry, which takes the files (%F) and names their type, and the shared-mime-info package that
# declares the type. The desktop's own lookup (GIO, as file managers use it) must then find the
# type of an .amc file and Verandel among its applications.
# Usage: desktop_integration.sh <build folder>
set -uo pipefail
build=${1:?usage: desktop_integration.sh <build folder>}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in update-mime-database update-desktop-database desktop-file-validate appstreamcli /usr/bin/python3; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/packages.txt)"
done
tmp=$(mktemp -d "${TMPDIR:-/tmp}/verandel-desktop.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 || fail "install: $(cat "$tmp/install.log")"
share=$tmp/prefix/share
[[ -f $share/mime/packages/verandel.xml ]] || fail "no share/mime/packages/verandel.xml installed"
desktop-file-validate "$share/applications/verandel.desktop" || fail "the desktop entry does not validate"
# The software centres' data, and the desktop entry it launches.
metainfo=$share/metainfo/org.example.verandel.metainfo.xml
[[ -f $metainfo ]] || fail "no share/metainfo/org.example.verandel.metainfo.xml installed"
appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$tmp/appstream.log")"
grep -q '<launchable type="desktop-id">verandel.desktop</launchable>' "$metainfo" || fail "the metainfo launches no verandel.desktop"
[[ -f $share/man/man1/verandel.1.gz && -f $share/bash-completion/completions/verandel ]] ||
  fail "the manual page or the bash completion is not installed"
# What a package's installation runs afterwards.
update-desktop-database "$share/applications" || fail "update-desktop-database refused the entry"
update-mime-database "$share/mime" 2>"$tmp/mime.log" || fail "update-mime-database refused the package: $(cat "$tmp/mime.log")"
mkdir -p "$tmp/home"
# GIO lists an application only when its program is found in PATH.
PATH="$tmp/prefix/bin:$PATH" XDG_DATA_DIRS="$share:/usr/share" XDG_DATA_HOME="$tmp/home" /usr/bin/python3 - <<'PY' || exit 1
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio

failures = []
def check(what, got, expected):
    print(("ok: " if got == expected else "FAIL: ") + f"{what}: {got!r}" + ("" if got == expected else f", expected {expected!r}"))
    if got != expected:
        failures.append(what)

check("type of clip.amc", Gio.content_type_guess("clip.amc", None)[0], "video/x-amc")
check("type of CLIP.AMC", Gio.content_type_guess("CLIP.AMC", None)[0], "video/x-amc")
check("a kind of MPEG-4", Gio.content_type_is_a("video/x-amc", "video/mp4"), True)
# Without a name, the file type box at offset 4 tells it, when no better known brand does.
check("type of unnamed data", Gio.content_type_guess(None, b"\0\0\0\x18ftypkddi\0\0\0\0kddi3g2a")[0], "video/x-amc")
apps = {a.get_id(): a for a in Gio.AppInfo.get_all_for_type("video/x-amc")}
check("offered for .amc files", "verandel.desktop" in apps, True)
if "verandel.desktop" in apps:
    app = apps["verandel.desktop"]
    check("takes several files", app.supports_files(), True)
    check("command", app.get_commandline(), "verandel %F")
sys.exit(1 if failures else 0)
PY
echo "desktop integration: all checks passed"

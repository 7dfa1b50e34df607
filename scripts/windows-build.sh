#!/usr/bin/env bash
# Cross-builds Verandel for 64-bit Windows with the Qt of ../shared/toolchains into
# build-windows/ and collects the runnable program folder build-windows/dist/.
#   scripts/windows-build.sh          the program and every test and benchmark program
#   scripts/windows-build.sh --tests  only the program and the test programs
#   scripts/windows-build.sh --zip    also verandel-<version>-win64.zip of dist/
#   scripts/windows-build.sh --installer  also verandel-<version>-win64-setup.exe (dist/verandel.nsi)
# All programs land in build-windows/bin/, beside the DLLs and plugins they need, so that
# the tests run as the program does. VERANDEL_TOOLCHAINS overrides the toolchain folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Without "..": Qt's packages are not found under a find root that holds one.
toolchains=$(realpath -m "${VERANDEL_TOOLCHAINS:-$root/../shared/toolchains}")
qt=$toolchains/qt6-mingw
mediainfo=$toolchains/mediainfo-mingw
gumbo=$toolchains/gumbo-mingw
build=$root/build-windows

# The benchmark programs are outside "all" (they are built for scripts/bench.sh only).
targets=(--target all benchmarks)
zip=0
installer=0
for arg in "$@"; do
  case $arg in
    --tests) targets=(--target verandel test_programs) ;;
    --zip) zip=1 ;;
    --installer) installer=1 ;;
    *) echo "usage: $0 [--tests] [--zip] [--installer]" >&2; exit 2 ;;
  esac
done

if [[ ! -f $toolchains/mingw.cmake || ! -d $qt/lib/cmake/Qt6 || ! -d $gumbo/lib/cmake ]]; then
  echo "windows-build: no Windows toolchain at $toolchains (mingw.cmake, qt6-mingw/, gumbo-mingw/)" >&2
  exit 1
fi
"$root/scripts/install-deps.sh" "$root/scripts/packages-windows.txt"

# The movie reader links MediaInfoLib statically; without it movies are not inspected.
reader=(-DVERANDEL_MEDIAINFO=ON)
[[ -d $mediainfo/lib/cmake ]] ||
  { echo "windows-build: no $mediainfo: verandel.exe will not inspect movies" >&2; reader=(-DVERANDEL_MEDIAINFO=OFF); }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchains/mingw.cmake" \
  -DCMAKE_PREFIX_PATH="$qt;$mediainfo;$gumbo" -DCMAKE_FIND_ROOT_PATH="$qt;$mediainfo;$gumbo" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$build/bin" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 \
  "${reader[@]}" >/dev/null
cmake --build "$build" -j2 "${targets[@]}"

# What windeployqt would copy: the Qt and compiler runtime DLLs, the platform and style
# plugins, Qt's Japanese translations, and a qt.conf that points Qt at them.
runtime_dlls() {
  local dll
  for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
    x86_64-w64-mingw32-g++-posix -print-file-name="$dll"
  done
  echo /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll
}
deploy() {
  local to=$1
  shift
  mkdir -p "$to/platforms" "$to/styles" "$to/translations"
  local module
  for module in Core Gui Widgets "$@"; do
    cp -u "$qt/bin/Qt6$module.dll" "$to/"
  done
  runtime_dlls | xargs -I{} cp -u {} "$to/"
  cp -u "$qt/plugins/platforms/qwindows.dll" "$to/platforms/"
  cp -u "$qt/plugins/styles/qwindowsvistastyle.dll" "$to/styles/"
  cp -u /usr/share/qt6/translations/qtbase_ja.qm "$to/translations/"
  printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$to/qt.conf"
}

# Every DLL that a program or plugin of the folder imports is there or is Windows' own.
check_imports() {
  local folder=$1 file name missing=0
  while IFS= read -r -d '' file; do
    while read -r name; do
      case ${name,,} in
        qt6*.dll | lib*.dll)
          [[ -f $folder/$name ]] || { echo "windows-build: $file needs $name, not in $folder" >&2; missing=1; } ;;
      esac
    done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
  done < <(find "$folder" \( -name '*.exe' -o -name '*.dll' \) -print0)
  return $missing
}

deploy "$build/bin" Test
rm -rf "$build/dist"
mkdir -p "$build/dist"
# The program, the console entry that a command prompt finds first, the movie reader.
cp "$build/bin/verandel.exe" "$build/bin/verandel.com" "$build/dist/"
[[ ! -f $build/bin/verandel-reader.exe ]] || cp "$build/bin/verandel-reader.exe" "$build/dist/"
deploy "$build/dist"
# The folder handed out carries no debugging symbols (a tenth of the size for libstdc++).
find "$build/dist" \( -name '*.exe' -o -name '*.com' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
check_imports "$build/bin"
check_imports "$build/dist"

# The licences of what the folder holds, beside it as each asks: Verandel's own, and for each
# library the copyright file of Debian's package of it, followed by the complete licences that
# file names only by their place on a Debian system. UTF-8 with a byte order mark and CRLF
# lines, so that Notepad on a Japanese Windows reads them.
windows_text() { sed 's/\r$//; s/$/\r/' "$@"; }
licence() {
  local name=$1 about=$2 file package
  shift 2
  for file in "$@"; do
    [[ -s $file ]] || {
      echo "windows-build: no licence text $file for $name (a package of scripts/packages-windows.txt)" >&2
      exit 1
    }
  done
  {
    printf '\xef\xbb\xbf'
    fold -s -w 78 <<<"$about" | sed 's/ *$//'
    for file in "$@"; do
      package=$(dpkg -S "$(realpath "$file")" 2>/dev/null | sed -n '1s/[:,].*//p' || true)
      if [[ -n $package ]]; then
        printf "\n======== %s (Debian's package %s %s)\n\n" "$file" "$package" "$(dpkg-query -W -f='${Version}' "$package")"
      else
        printf '\n======== %s of the Windows toolchain\n\n' "${file#"$toolchains"/}"
      fi
      cat "$file"
    done
  } | windows_text >"$build/dist/licenses/$name.txt"
}
doc=/usr/share/doc
common=/usr/share/common-licenses
mkdir -p "$build/dist/licenses"
windows_text "$root/LICENSE" >"$build/dist/LICENSE.txt"
licence qtbase "Qt 6.4.2 (qtbase), under the GNU Lesser General Public License version 3: "\
"Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms\\qwindows.dll, styles\\qwindowsvistastyle.dll. "\
"Built from Debian's source package qt6-base 6.4.2+dfsg (apt-get source qt6-base on Debian 12, or "\
"https://deb.debian.org/debian/pool/main/q/qt6-base/), with Qt's own copies of FreeType, HarfBuzz, "\
"PCRE2, libpng, double-conversion and zlib, and changed in one line: in "\
"src/plugins/platforms/windows/qwindowswindow.cpp the dynamic GL switch is compiled only where OpenGL "\
"is (#if QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)). That source, with the change, is available from "\
"the Verandel project on request, at the address in its About box." \
  $doc/libqt6core6/copyright $common/LGPL-3 $common/GPL-3
licence qttranslations "Qt's Japanese translations: translations\\qtbase_ja.qm." \
  $doc/qt6-translations-l10n/copyright $common/GPL-3
licence freetype "FreeType, inside Qt6Gui.dll." $doc/libfreetype6/copyright
licence harfbuzz "HarfBuzz, inside Qt6Gui.dll." $doc/libharfbuzz0b/copyright
licence pcre2 "PCRE2, inside Qt6Core.dll." $doc/libpcre2-16-0/copyright
licence libpng "libpng, inside Qt6Gui.dll." $doc/libpng16-16/copyright
licence double-conversion "double-conversion, inside Qt6Core.dll." $doc/libdouble-conversion3/copyright
licence zlib "zlib, inside Qt6Core.dll and, with MediaInfoLib, verandel-reader.exe." \
  $doc/libz-mingw-w64-dev/copyright
licence gcc-runtime "The GCC runtime libraries, under the GNU General Public License version 3 "\
"with the GCC Runtime Library Exception: libstdc++-6.dll, libgcc_s_seh-1.dll." \
  $doc/gcc-mingw-w64-x86-64-posix-runtime/copyright $common/GPL-3
licence mingw-w64 "The mingw-w64 runtime: libwinpthread-1.dll, and the start-up code in each program." \
  $doc/mingw-w64-x86-64-dev/copyright
if [[ -f $build/dist/verandel-reader.exe ]]; then
  licence mediainfolib "MediaInfoLib, inside verandel-reader.exe." $doc/libmediainfo0v5/copyright
  licence zenlib "ZenLib, inside verandel-reader.exe." $doc/libzen0v5/copyright
fi
# Gumbo once the build links it: CMake then found its package in the toolchain.
if [[ $(sed -n 's/^gumbo_DIR:PATH=//p' "$build/CMakeCache.txt") == /* ]]; then
  licence gumbo "Gumbo, inside verandel.exe." $doc/libgumbo1/copyright "$toolchains/gumbo-mingw/COPYING"
fi
echo "windows-build: program folder $build/dist"

if ((zip)); then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  name=verandel-$version-win64
  stage=$(mktemp -d "$build/zip.XXXXXX")
  cp -al "$build/dist" "$stage/$name"
  rm -f "$build/$name.zip"
  (cd "$stage" && zip -qr -9 "$build/$name.zip" "$name")
  rm -rf "$stage"
  echo "windows-build: archive $build/$name.zip"
fi

if ((installer)); then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  setup=$build/verandel-$version-win64-setup.exe
  # What the uninstaller removes: the files of dist/, then its folders, deepest first.
  remove=$build/installer-remove.nsh
  (
    cd "$build/dist"
    find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
  ) >"$remove"
  copyright=$(sed -n 's/^Copyright (c) //p' "$root/LICENSE")
  # The licence page wraps the text itself: a paragraph a line.
  page=$build/installer-licence.txt
  awk 'BEGIN { RS = ""; ORS = "\r\n\r\n" } { gsub(/\n/, " "); print }' "$root/LICENSE" >"$page"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DCOPYRIGHT="$copyright" -DLICENCE="$page" \
    -DDIST="$build/dist" -DREMOVE="$remove" -DOUTFILE="$setup" "$root/dist/verandel.nsi"
  echo "windows-build: installer $setup"
fi

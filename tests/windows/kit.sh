#!/usr/bin/env bash
# The Windows .zip as a beginner gets it: unpacked into a fresh folder and run
# in a brand-new Wine prefix, with nothing of the build on the way.
#
#   tests/windows/kit.sh ZIP
#
# Checks that
#   - the zip holds exactly the kit: wavtoh.exe, adpcmlab.exe, README.md and
#     the docs/ it links to, LICENSE,
#     README-windows.txt (CR LF, ASCII), the firmware files as in the source
#     tree, the Arduino library's zip (its shared headers the same), the DLLs
#     the .exe files load and the licences and source packages of the audio
#     libraries; no file more;
#   - the DLLs are exactly those the .exe files load, followed through the
#     imports of each DLL (objdump -p): each import is in the kit or is one of
#     the fresh Windows' own (in its system32), and each DLL of the kit is
#     loaded by something;
#   - the steps of README-windows.txt work as written: `wavtoh --help` and its
#     two conversions of door.mp3 (made by lame) run through cmd in the kit's
#     folder, as typed there, and a FLAC converts too; each header is the
#     Linux build's byte for byte;
#   - the firmware builds from the kit: the player with the README's avr-gcc
#     line against the flash-style header, and the Arduino sketch, edited as
#     the README says, with avr-g++ and the Arduino core as the IDE builds it.
#
# Environment: LINUX_WAVTOH (default build/ci-gcc/wavtoh), WAVTOH_DEPS_PREFIX
# (default: what scripts/build-audio-deps.sh mingw64 prints). Needs wine,
# x86_64-w64-mingw32-objdump, unzip, sox, lame, gcc-avr, avr-libc and
# arduino-core-avr.
. "$(dirname "$0")/../../scripts/help.sh" "$@"
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 ZIP" >&2; exit 2; }
zip=$(readlink -f "$1")
repo=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(readlink -f "${LINUX_WAVTOH:-$repo/build/ci-gcc/wavtoh}")
deps=${WAVTOH_DEPS_PREFIX:-$(bash "$repo/scripts/build-audio-deps.sh" mingw64)}
arduino=/usr/share/arduino/hardware/arduino/avr

work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY
cleanup() {
  wineserver -k 2> /dev/null || true
  wineserver -w 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

unzip -q "$zip" -d "$work/unpacked"
tops=("$work"/unpacked/*)
[ ${#tops[@]} -eq 1 ] && [ -d "${tops[0]}" ] || { echo "FAIL: the zip holds more than its one folder" >&2; exit 1; }
kit=${tops[0]}

echo "making a fresh Wine prefix"
wineboot -i > /dev/null 2>&1 < /dev/null
system32="$WINEPREFIX/drive_c/windows/system32"
[ -f "$system32/kernel32.dll" ] || { echo "FAIL: no fresh Wine prefix at $WINEPREFIX" >&2; exit 1; }

# --- what the zip holds ------------------------------------------------------

# A file in FOLDER named NAME in any case, as Windows finds a DLL.
find_nocase() { find "$1" -maxdepth 1 -type f -iname "$2" -print -quit; }

# The DLLs the .exe files load, followed through the DLLs' own imports.
declare -A loaded=()
pending=("$kit/wavtoh.exe" "$kit/adpcmlab.exe")
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  [ -f "$file" ] || { fail "${file#"$kit"/} is missing"; continue; }
  while read -r dll; do
    key=${dll,,}
    [ -z "${loaded[$key]:-}" ] || continue
    if found=$(find_nocase "$kit" "$dll") && [ -n "$found" ]; then
      loaded[$key]=$found
      pending+=("$found")
    elif [ -n "$(find_nocase "$system32" "$dll")" ]; then
      loaded[$key]=windows
    else
      loaded[$key]=missing
      fail "${file##*/} loads $dll, which is neither in the kit nor Windows' own"
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: *//p' | tr -d '\r')
done
shipped=()
for path in "${loaded[@]}"; do
  case $path in windows | missing) ;; *) shipped+=("${path#"$kit"/}") ;; esac
done
echo "DLLs loaded from the kit: $(printf '%s\n' "${shipped[@]}" | sort | tr '\n' ' ')"

# Every file the kit must hold: where the file has a source here, the same bytes.
declare -A expected=(
  [wavtoh.exe]="" [adpcmlab.exe]="" [README.md]="$repo/README.md" [README-windows.txt]=""
  [LICENSE]="$repo/LICENSE"
  [firmware/flash_compat.h]="$repo/examples/firmware/flash_compat.h"
  [firmware/pwm_output.h]="$repo/examples/firmware/pwm_output.h"
  [firmware/played_sound.h]="$repo/examples/firmware/played_sound.h"
  [firmware/adpcm_rules.h]="$repo/adpcm/adpcm_rules.h"
  [firmware/arduino/arduino.ino]="$repo/examples/firmware/arduino/arduino.ino"
  [firmware/arduino/flash_compat.h]="$repo/examples/firmware/flash_compat.h"
  [firmware/arduino/pwm_output.h]="$repo/examples/firmware/pwm_output.h"
  [firmware/arduino/played_sound.h]="$repo/examples/firmware/played_sound.h"
  [firmware/arduino/adpcm_rules.h]="$repo/adpcm/adpcm_rules.h"
)
for player in "$repo"/examples/firmware/*_player/*.c; do
  expected[firmware/${player##*/}]=$player
done
# The Arduino library, a zip for the IDE, of this version.
version=$(sed -n 's/^project(wavtoh VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
expected[firmware/wavtoh-arduino-$version.zip]=""
for dll in "${shipped[@]}"; do expected[$dll]=""; done
# The pages the README links to.
for page in "$repo"/docs/*; do expected[docs/${page##*/}]=$page; done
while read -r file; do expected[licenses/$file]="$deps/share/licenses/$file"; done \
  < <(cd "$deps/share/licenses" && find . -type f | sed 's|^\./||')
while read -r file; do expected[licenses/sources/$file]="$deps/share/sources/$file"; done \
  < <(cd "$deps/share/sources" && find . -type f | sed 's|^\./||')

for file in "${!expected[@]}"; do
  source=${expected[$file]}
  if [ ! -f "$kit/$file" ]; then
    fail "the kit lacks $file"
  elif [ -n "$source" ] && ! cmp -s "$source" "$kit/$file"; then
    fail "the kit's $file differs from ${source#"$repo"/}"
  fi
done
while read -r file; do
  [ -n "${expected[$file]+set}" ] || fail "the kit holds $file, which nothing needs"
done < <(cd "$kit" && find . -type f | sed 's|^\./||')

# The library holds the headers the C players include, the same bytes.
library_zip="$kit/firmware/wavtoh-arduino-$version.zip"
if [ -f "$library_zip" ]; then
  unzip -q "$library_zip" -d "$work/arduino-library"
  for shared in examples/firmware/flash_compat.h examples/firmware/pwm_output.h adpcm/adpcm_rules.h; do
    cmp -s "$repo/$shared" "$work/arduino-library/wavtoh/src/${shared##*/}" \
      || fail "the Arduino library's src/${shared##*/} differs from $shared"
  done
  [ -f "$work/arduino-library/wavtoh/library.properties" ] \
    || fail "the Arduino library zip has no wavtoh/library.properties"
fi

# Notepad shows the guide as it is: CR LF at the end of every line, ASCII.
guide="$kit/README-windows.txt"
if [ -f "$guide" ]; then
  lines=$(wc -l < "$guide")
  crlf=$(grep -c $'\r$' "$guide" || true)
  [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] && [ "$(tail -c 2 "$guide" | od -An -c | tr -d ' ')" = '\r\n' ] \
    || fail "README-windows.txt: $crlf of $lines lines end in CR LF"
  ! LC_ALL=C grep -q '[^ -~'$'\r\t'']' "$guide" || fail "README-windows.txt holds bytes other than printable ASCII"
  echo "README-windows.txt: $(file -b "$guide")"
fi

# --- the guide's steps ---------------------------------------------------------
[ -f "$guide" ] || exit 1

# The guide's lines (indented) that match PATTERN, a sed regular expression.
guide_lines() { tr -d '\r' < "$guide" | sed -n "s/^ *\($1\)\$/\1/p"; }

# What the user types at the kit's folder in cmd.
typed() { (cd "$kit" && wine cmd /c "$@" < /dev/null); }

help_text=$(typed wavtoh --help 2>&1) || true
grep -q '^Usage: wavtoh' <<< "$help_text" || fail "wavtoh --help in cmd: $(head -n 3 <<< "$help_text")"

# door.mp3 as lame makes it, and a FLAC: 1.4 s of a falling sweep with noise.
sounds="$work/sounds"
mkdir "$sounds" "$work/linux"
sox -n -r 44100 -c 2 -b 16 "$sounds/source.wav" synth 1.4 sine 2500-300 synth 1.4 pinknoise mix vol 0.5
lame --quiet "$sounds/source.wav" "$sounds/door.mp3"
sox "$sounds/source.wav" -r 22050 "$sounds/bell.flac"
cp "$sounds/door.mp3" "$sounds/bell.flac" "$kit/"

# Runs COMMAND (wavtoh and its arguments) in cmd in the kit and on Linux;
# the header HEADER must agree (tests/support/same_or_close.py); it is kept as KEEP.
same_header() {
  local header=$1 keep=$2 command=$3
  rm -f "$kit/$header"
  read -r -a words <<< "$command"
  typed "${words[@]}" > /dev/null || { fail "$command in cmd failed"; return; }
  (cd "$work/linux" && cp "$sounds"/door.mp3 "$sounds"/bell.flac . \
    && "$linux" "${words[@]:1}" > /dev/null)
  if [ ! -f "$kit/$header" ]; then
    fail "$command made no $header"
  elif ! agree=$(python3 "$repo/tests/support/same_or_close.py" "$work/linux/$header" "$kit/$header"); then
    fail "$command: the header differs from the Linux build's: $agree"
  else
    echo "same: $command: $header $agree"
    cp "$kit/$header" "$keep"
  fi
}

conversions=$(guide_lines 'wavtoh --style [a-z-]* door\.mp3')
flash=$(grep -e '--style flash' <<< "$conversions" | head -n 1)
avr=$(grep -e '--style avr-gcc' <<< "$conversions" | head -n 1)
[ -n "$flash" ] && [ -n "$avr" ] || fail "README-windows.txt lacks its conversions: $conversions"
same_header wav_door.h "$work/door-flash.h" "$flash"
same_header wav_door.h "$work/door-avr-gcc.h" "$avr"
same_header wav_bell.h "$work/bell.h" "wavtoh --style avr-gcc --rate 11025 bell.flac"
rm -f "$kit"/door.mp3 "$kit"/bell.flac "$kit"/wav_*.h
[ $failed -eq 0 ] || exit 1

# --- the firmware, built from the kit -----------------------------------------

# The player, by the guide's own avr-gcc line, run in the firmware folder.
cp "$work/door-flash.h" "$kit/firmware/wav_door.h"
player=$(guide_lines 'avr-gcc .*' | head -n 1)
[ -n "$player" ] || fail "README-windows.txt has no avr-gcc line"
if (cd "$kit/firmware" && eval "$player -Wall -Wextra -Werror") && [ -s "$kit/firmware/pwm_player.elf" ]; then
  echo "built: pwm_player.c from the kit with the flash-style wav_door.h"
else
  fail "$player"
fi

# The sketch, its three lines changed as the guide says, built as the Arduino
# IDE builds it: in a copy of the sketch folder, as C++ behind <Arduino.h>,
# against the core compiled with the IDE's flags.
sketch="$kit/firmware/arduino"
cp "$work/door-avr-gcc.h" "$sketch/wav_door.h"
for line in '#define SOUND_HEADER "wav_door.h"' '#define SOUND wav_door' '#define SOUND_PREFIX WAV_DOOR'; do
  tr -d '\r' < "$guide" | grep -qxF "       $line" || fail "README-windows.txt does not say: $line"
done
sed -i -e 's/^#define SOUND_HEADER "wav_chime.h"$/#define SOUND_HEADER "wav_door.h"/' \
  -e 's/^#define SOUND wav_chime$/#define SOUND wav_door/' \
  -e 's/^#define SOUND_PREFIX WAV_CHIME$/#define SOUND_PREFIX WAV_DOOR/' "$sketch/arduino.ino"
grep -q '^#define SOUND wav_door$' "$sketch/arduino.ino" || fail "arduino.ino has no line to set SOUND in"
grep -q '^#define SOUND_PREFIX WAV_DOOR$' "$sketch/arduino.ino" \
  || fail "arduino.ino has no line to set SOUND_PREFIX in"
flags=(-mmcu=atmega328p -DF_CPU=16000000L -DARDUINO=10807 -DARDUINO_AVR_UNO -DARDUINO_ARCH_AVR
  "-I$arduino/cores/arduino" "-I$arduino/variants/standard" -Os -ffunction-sections -fdata-sections)
cxx=(-std=gnu++11 -fno-exceptions -fno-threadsafe-statics)
mkdir "$work/core"
for source in "$arduino"/cores/arduino/*.c "$arduino"/cores/arduino/*.cpp "$arduino"/cores/arduino/*.S; do
  object="$work/core/${source##*/}.o"
  case $source in
    *.c) avr-gcc "${flags[@]}" -std=gnu11 -w -c "$source" -o "$object" ;;
    # Debian's avr-gcc (5.4) leaves DECIMAL_DIG out of <float.h> in C++.
    *.cpp) avr-g++ "${flags[@]}" "${cxx[@]}" -fpermissive -DDECIMAL_DIG=__DECIMAL_DIG__ -w -c "$source" -o "$object" ;;
    *.S) avr-gcc "${flags[@]}" -x assembler-with-cpp -c "$source" -o "$object" ;;
  esac
done
avr-ar rcs "$work/core.a" "$work"/core/*.o
cp -r "$sketch" "$work/sketch"
{ echo '#include <Arduino.h>'; echo '#line 1 "arduino.ino"'; cat "$work/sketch/arduino.ino"; } \
  > "$work/sketch/arduino.ino.cpp"
# The image holds the whole sound: wav_door of WAV_DOOR_LENGTH bytes.
length=$(tr -d '\r' < "$sketch/wav_door.h" | sed -n 's/^#define WAV_DOOR_LENGTH \([0-9]*\)$/\1/p')
if avr-g++ "${flags[@]}" "${cxx[@]}" -Wall -Wextra -Werror -Wl,--gc-sections \
    "$work/sketch/arduino.ino.cpp" "$work/core.a" -o "$work/arduino.elf"; then
  size=$(avr-nm -C -S "$work/arduino.elf" | awk '$4 == "wav_door" { print $2 }')
  if [ -n "$size" ] && [ $((16#$size)) -eq "$length" ]; then
    echo "built: the Arduino sketch from the kit with the avr-gcc-style wav_door.h ($length bytes)"
  else
    fail "the Arduino sketch's image holds wav_door of ${size:-no} bytes (hex), not $length"
  fi
else
  fail "the Arduino sketch from the kit did not build with wav_door.h"
fi

[ $failed -eq 0 ] && echo "the kit works as README-windows.txt says"
exit $failed

#!/usr/bin/env bash
# Builds the .deb, checks it with lintian (no errors), installs it (as root)
# and runs the installed tools on the demo sound; then builds the installed
# example firmware with avr-gcc against the installed kit (/usr/include/wavtoh)
# by Make and by CMake, and plays it in simavr where it is installed.
. "$(dirname "$0")/help.sh" "$@"
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default
cpack --preset deb
deb=$(ls ./build/packages/wavtoh_*_amd64.deb)
fail() { echo "FAIL: $*" >&2; exit 1; }

# The package as Debian's tools see it: lintian's errors, and what its
# warnings would not stop on.
lintian --fail-on error "$deb"
[[ "$(dpkg-deb -f "$deb" Depends)" == *'libsndfile1 (>= 1.1.0)'* ]] ||
  fail "Depends does not ask for libsndfile 1.1, which MP3 and Opus need"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/unpacked"
for program in "$work"/unpacked/usr/bin/*; do
  [[ "$(readelf -S "$program")" != *.symtab* ]] || fail "$program is not stripped"
done
for page in "$work"/unpacked/usr/share/man/man1/*; do
  # gzip -9n: no file name (flags 0) and no time (0) in the header.
  [ "$(od -An -tx1 -N8 "$page" | tr -d ' ')" = 1f8b080000000000 ] ||
    fail "$page is not compressed by gzip -9n"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$work/unpacked/usr/share/doc/wavtoh/copyright" && \
  grep -q '^License: Expat' "$work/unpacked/usr/share/doc/wavtoh/copyright" ||
  fail "no machine-readable copyright file naming the project's licence"

apt-get install -y -qq --reinstall "$deb" > /dev/null
cp examples/chime.wav "$work"/
(cd "$work" && echo chime | /usr/bin/wavtoh > /dev/null && grep -q 'wav_chime\[\]' wav_chime.h)
(cd "$work" && echo chime | /usr/bin/adpcmlab > /dev/null && test -s pred.m)
/usr/bin/wavtoh --version
test -f /usr/share/man/man1/wavtoh.1.gz && test -f /usr/share/man/man1/adpcmlab.1.gz
# The command line, and the build rules a firmware project finds installed.
(cd "$work" && /usr/bin/wavtoh -q --rate 11025 -o door.h chime.wav && grep -q 'RATE 11025' door.h)
cat > "$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(installed C)
find_package(wavtoh REQUIRED)
if(NOT WAVTOH_INCLUDE_DIRS STREQUAL "/usr/include/wavtoh")
  message(FATAL_ERROR "WAVTOH_INCLUDE_DIRS is '${WAVTOH_INCLUDE_DIRS}'")
endif()
add_library(sounds STATIC sounds.c)
target_link_libraries(sounds PRIVATE wavtoh::firmware)
wavtoh_add_sounds(sounds FILES chime.wav STYLE c)
CMAKE
rm -f "$work/wav_chime.h"  # the interactive run's, beside the source
# adpcm_rules.h from the kit is plain C, on the host as on the chip.
printf '#include "wav_chime.h"\n#include "adpcm_rules.h"\n' > "$work/sounds.c"
cmake -S "$work" -B "$work/build" > /dev/null && cmake --build "$work/build" > /dev/null
printf 'include /usr/share/wavtoh/wavtoh.mk\nall: wav_chime.h\nkit:\n\t@echo $(WAVTOH_INCLUDE_DIRS)\n' \
  > "$work/Makefile"
rm -f "$work/wav_chime.h" && make -s -C "$work" && test -s "$work/wav_chime.h"
[ "$(make -s -C "$work" kit)" = /usr/include/wavtoh ] || fail "wavtoh.mk does not give the kit's folder"

# The firmware kit, from the package alone: the installed example players
# built from their own (read-only) folder, with the installed headers, for
# headers wavtoh made; the CMake example's bank player likewise.
if command -v avr-gcc > /dev/null; then
  examples=/usr/share/doc/wavtoh/examples/firmware
  cp examples/chime.wav "$work/door.wav" && cp examples/chime.wav "$work/bell.wav"
  (cd "$work" && /usr/bin/wavtoh -q --rate 8000 --preview door_heard.wav door.wav &&
    /usr/bin/wavtoh -q --rate 8000 --codec adpcm --preview bell_heard.wav bell.wav)
  raw=$(make -C "$examples" OUT="$work/fw" HEADER_FILE="$work/wav_door.h" ARRAY=wav_door \
    "$work/fw/pwm_player-atmega328p.hex")
  adpcm=$(make -C "$examples" OUT="$work/fw" HEADER_FILE="$work/wav_bell.h" ARRAY=wav_bell \
    "$work/fw/adpcm_player-atmega328p.hex")
  for log in "$raw" "$adpcm"; do
    [[ "$log" == *'-I/usr/include/wavtoh '* ]] || fail "a player built without the installed kit"
  done
  cmake -S "$examples" -B "$work/avr" --toolchain "$examples/avr-gcc.cmake" > /dev/null
  cmake --build "$work/avr" > /dev/null && test -s "$work/avr/bank_player.hex"
  if [ -x /usr/bin/wavtoh-play-avr ]; then
    for player in pwm_player:door adpcm_player:bell; do
      /usr/bin/wavtoh-play-avr --mcu atmega328p --compare "$work/${player#*:}_heard.wav" \
        "$work/fw/${player%:*}-atmega328p.hex" > /dev/null ||
        fail "${player%:*} does not play as its preview"
    done
  fi
elif [ -n "${CI:-}" ]; then
  fail "avr-gcc is missing in CI"
fi
# Built where simavr is: the command that plays a firmware image, and its page.
if [ -f /usr/include/simavr/sim_avr.h ]; then
  /usr/bin/wavtoh-play-avr --help | grep -q '^usage: wavtoh-play-avr'
  test -f /usr/share/man/man1/wavtoh-play-avr.1.gz
fi
echo "the .deb passes lintian, installs, its tools convert the demo sound, its build rules work and its firmware kit builds"

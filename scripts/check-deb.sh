#!/usr/bin/env bash
# Builds the .deb, installs it (as root) and runs the installed tools on the
# demo sound.
. "$(dirname "$0")/help.sh" "$@"
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default
cpack --preset deb
apt-get install -y -qq --reinstall ./build/packages/wavtoh_*_amd64.deb > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/chime.wav "$work"/
(cd "$work" && echo chime | /usr/bin/wavtoh > /dev/null && grep -q 'wav_chime\[\]' wav_chime.h)
(cd "$work" && echo chime | /usr/bin/adpcmlab > /dev/null && test -s pred.m)
/usr/bin/wavtoh --version
test -f /usr/share/man/man1/wavtoh.1 && test -f /usr/share/man/man1/adpcmlab.1
# The command line, and the build rules a firmware project finds installed.
(cd "$work" && /usr/bin/wavtoh -q --rate 11025 -o door.h chime.wav && grep -q 'RATE 11025' door.h)
cat > "$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(installed C)
find_package(wavtoh REQUIRED)
add_library(sounds STATIC sounds.c)
wavtoh_add_sounds(sounds FILES chime.wav STYLE c)
CMAKE
rm -f "$work/wav_chime.h"  # the interactive run's, beside the source
echo '#include "wav_chime.h"' > "$work/sounds.c"
cmake -S "$work" -B "$work/build" > /dev/null && cmake --build "$work/build" > /dev/null
printf 'include /usr/share/wavtoh/wavtoh.mk\nall: wav_chime.h\n' > "$work/Makefile"
rm -f "$work/wav_chime.h" && make -s -C "$work" && test -s "$work/wav_chime.h"
# Built where simavr is: the command that plays a firmware image, and its page.
if [ -f /usr/include/simavr/sim_avr.h ]; then
  /usr/bin/wavtoh-play-avr --help | grep -q '^usage: wavtoh-play-avr'
  test -f /usr/share/man/man1/wavtoh-play-avr.1
fi
echo "the .deb installs, its tools convert the demo sound, and its build rules work"

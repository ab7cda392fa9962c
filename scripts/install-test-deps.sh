#!/usr/bin/env bash
# Installs, on Debian, everything the build and the tests use:
# compilers, the audio libraries of wavtoh's command line, test libraries, the independent WAV writers and readers
# (sox, ffmpeg, espeak-ng, libsndfile, Python), a microcontroller C compiler
# with the Arduino AVR core, arduino-builder and the simavr simulator for the example firmware,
# GNU Octave for the plot scripts, valgrind and clang's fuzzing runtime, and
# MinGW-w64 with Wine for the Windows build and its test run; libsndfile,
# libmpg123 and libsoxr for the audio front end, lame for its MP3 tests, and
# the locales' sources, from which the Windows test makes a Chinese locale;
# lintian for the .deb. Installing needs root: as another user it goes
# through sudo (scripts/apt-install.sh).
. "$(dirname "$0")/help.sh" "$@"
set -euo pipefail
packages=(
  cmake make g++ clang libgtest-dev libgmock-dev libbenchmark-dev libc-bin
  pkg-config libsndfile1-dev libmpg123-dev libsoxr-dev libcli11-dev
  libclang-rt-14-dev valgrind clang-tidy
  sox ffmpeg espeak-ng sndfile-programs python3
  gcc-avr avr-libc binutils-avr arduino-core-avr arduino-builder simavr libsimavr-dev libelf-dev
  octave gnuplot-nox fonts-freefont-otf
  g++-mingw-w64-x86-64 wine64 wine dpkg-dev lame locales lintian
  emscripten chromium
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "$(dirname "$0")/apt-install.sh" "${missing[@]}" > /dev/null
fi

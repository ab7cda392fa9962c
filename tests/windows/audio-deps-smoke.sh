#!/usr/bin/env bash
# Checks the Windows audio libraries that scripts/build-audio-deps.sh makes.
# One C program (audio_deps_smoke.c) opens a sound with libsndfile, reads it
# and resamples it to 8 kHz with libsoxr. Built for Linux against Debian's
# libraries and for Windows against the DLLs, it reads a 24-bit WAV, a FLAC,
# an MP3, an Ogg Vorbis and an Opus file made here by sox, lame and ffmpeg;
# under Wine, with the DLLs beside the .exe as they will ship, it must report
# what Linux reports: the frames each file holds (the length it was made
# with), the format, the frames at 8 kHz, the very same samples from the
# lossless files and the same loudness, to 1 part in 10^4, from the lossy ones.
#
#   tests/windows/audio-deps-smoke.sh [PREFIX]
#
# PREFIX defaults to the one scripts/build-audio-deps.sh mingw64 prints
# (building it first if it is not cached). Needs wine, sox, lame, ffmpeg,
# gcc, pkg-config, libsndfile1-dev, libsoxr-dev and gcc-mingw-w64-x86-64-posix.
# Wine uses $WINEPREFIX (default ~/.wine).
. "$(dirname "$0")/../../scripts/help.sh" "$@"
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=${1:-$(bash "$here/../../scripts/build-audio-deps.sh" mingw64)}
[ -f "$prefix/bin/libsndfile-1.dll" ] || { echo "no libsndfile-1.dll in $prefix/bin" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"

# file, rate, channels, seconds, lossless or lossy
cases=(
  "tone24.wav 96000 2 1.3 lossless"
  "tone.flac 44100 1 0.77 lossless"
  "tone.mp3 44100 2 1.1 lossy"
  "tone.ogg 22050 1 0.9 lossy"
  "tone.opus 48000 2 1.25 lossy"
)
for c in "${cases[@]}"; do
  read -r file rate channels seconds _ <<< "$c"
  out="$work/windows/$file"
  case $file in
    *.wav) sox -D -n -r "$rate" -c "$channels" -b 24 "$out" synth "$seconds" sine 440 sine 660 gain -3 ;;
    *.flac) sox -D -n -r "$rate" -c "$channels" -b 16 "$out" synth "$seconds" sine 1000 gain -6 ;;
    *.mp3)
      sox -D -n -r "$rate" -c "$channels" -b 16 "$work/mp3.wav" synth "$seconds" sine 300 sine 500 gain -6
      lame --quiet -b 128 "$work/mp3.wav" "$out" ;;
    *)
      codec=libvorbis
      [ "$file" = tone.opus ] && codec=libopus
      ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=$seconds" \
        -ac "$channels" -c:a "$codec" "$out" ;;
  esac
done

flags=(-std=c11 -O2 -Wall -Wextra -Wpedantic -Werror)
# shellcheck disable=SC2046 # pkg-config's flags are words
cc "${flags[@]}" -o "$work/linux/smoke" "$here/audio_deps_smoke.c" \
  $(pkg-config --cflags --libs sndfile soxr) -lm
# The DLLs beside the .exe, as in the zip: nothing else on Wine's path has them.
# shellcheck disable=SC2046
x86_64-w64-mingw32-gcc-posix "${flags[@]}" -D__USE_MINGW_ANSI_STDIO=1 -static-libgcc \
  -o "$work/windows/smoke.exe" "$here/audio_deps_smoke.c" \
  $(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH='' pkg-config --cflags --libs sndfile soxr)
cp "$prefix"/bin/*.dll "$work/windows/"

files=()
for c in "${cases[@]}"; do files+=("${c%% *}"); done
# A run that fails still leaves the lines it printed to compare.
(cd "$work/windows" && "$work/linux/smoke" "${files[@]}") > "$work/linux.txt" ||
  echo "the Linux build failed on some files" >&2
(cd "$work/windows" && WINEDEBUG=-all wine smoke.exe "${files[@]}" < /dev/null) > "$work/windows.raw" ||
  echo "smoke.exe failed under Wine" >&2
tr -d '\r' < "$work/windows.raw" > "$work/windows.txt"

field() { tr ' ' '\n' <<< "$1" | sed -n "s/^$2=//p"; }
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 1e-4 * (a > b ? a : b) + 1e-9) }'; }

failed=0
for c in "${cases[@]}"; do
  read -r file rate channels seconds kind <<< "$c"
  linux=$(grep "^$file " "$work/linux.txt" || true)
  windows=$(grep "^$file " "$work/windows.txt" || true)
  expected=$(awk -v r="$rate" -v s="$seconds" 'BEGIN { printf "%d", r * s + 0.5 }')
  problems=()
  if [ -z "$linux" ] || [ -z "$windows" ]; then
    problems+=("no report (Linux: '${linux}', Windows: '${windows}')")
  else
    [ "$(field "$linux" frames)" = "$expected" ] ||
      problems+=("Linux reports $(field "$linux" frames) frames, the file holds $expected")
    for key in frames read channels rate format out; do
      [ "$(field "$windows" $key)" = "$(field "$linux" $key)" ] ||
        problems+=("$key: Windows $(field "$windows" $key), Linux $(field "$linux" $key)")
    done
    [ "$(field "$windows" read)" = "$(field "$windows" frames)" ] ||
      problems+=("Windows read $(field "$windows" read) of $(field "$windows" frames) frames")
    if [ "$kind" = lossless ]; then
      [ "$(field "$windows" hash)" = "$(field "$linux" hash)" ] || problems+=("the samples differ")
    fi
    for key in rms outrms; do
      near "$(field "$windows" $key)" "$(field "$linux" $key)" ||
        problems+=("$key: Windows $(field "$windows" $key), Linux $(field "$linux" $key)")
    done
  fi
  if [ ${#problems[@]} = 0 ]; then
    echo "ok   $file: $expected frames at $rate Hz, $(field "$windows" out) at 8 kHz, as on Linux"
  else
    failed=1
    for p in "${problems[@]}"; do echo "FAIL $file: $p"; done
  fi
done
exit $failed

#!/usr/bin/env bash
# The Windows build gives the headers the Linux build gives. For each format
# (MP3, FLAC, Ogg Vorbis, Opus, 24-bit WAV, AIFF; made here by sox, lame and
# ffmpeg from one sweep) and a few option sets, wavtoh runs once on Linux and
# once under Wine, and the two must agree (tests/windows/same_or_close.py):
# the same bytes, or, where the two C runtimes' floating point rounds a
# sample apart (the gain, libsoxr's filter and libmpg123's tables come from
# each C library's pow, sin and cos, whose last bits differ: now and then one
# sample in a case is 1 LSB apart), previews at most 1 LSB apart on at most
# 0.1 % of the samples. Each case prints which it met.
#
#   tests/windows/same-headers.sh LINUX_WAVTOH WINDOWS_WAVTOH_EXE
#
# Needs wine, sox, lame, ffmpeg and python3. Wine uses $WINEPREFIX.
. "$(dirname "$0")/../../scripts/help.sh" "$@"
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 LINUX_WAVTOH WINDOWS_WAVTOH_EXE" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
linux=$(readlink -f "$1")
windows=$(readlink -f "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir linux windows

# A sweep over the band with a little noise, 1.3 s of 44.1 kHz stereo.
sox -n -r 44100 -c 2 -b 16 source.wav synth 1.3 sine 200-6000 synth 1.3 pinknoise mix vol 0.6
lame --quiet source.wav sweep.mp3
sox source.wav sweep.flac
sox source.wav sweep.ogg
ffmpeg -loglevel error -i source.wav -c:a libopus sweep.opus
sox source.wav -r 96000 -b 24 sweep24.wav
sox source.wav sweep.aiff

# input | options
cases=(
  "sweep.mp3|"
  "sweep.mp3|--codec adpcm --rate 11025"
  "sweep.flac|--style avr-gcc --normalize"
  "sweep.ogg|--rate 16000 --dither none"
  "sweep.opus|"
  "sweep24.wav|--codec adpcm"
  "sweep.aiff|--rate 22050 --gain -3 --style c"
)

failed=0
n=0
for entry in "${cases[@]}"; do
  input=${entry%%|*}
  read -r -a options <<< "${entry#*|}"
  n=$((n + 1))
  name="case$n"
  (cd linux && "$linux" -q "${options[@]}" --name "$name" --preview "$name.wav" "../$input")
  (cd windows && wine "$windows" -q "${options[@]}" --name "$name" --preview "$name.wav" \
    "../$input" < /dev/null)
  label="$input ${options[*]}"
  # The header's bytes, and the samples it plays (for ADPCM the array holds
  # codes): the preview.
  header=$(python3 "$here/same_or_close.py" "linux/$name.h" "windows/$name.h") || true
  if verdict=$(python3 "$here/same_or_close.py" "linux/$name.wav" "windows/$name.wav"); then
    echo "agree: $label: header ${header:-differs}; preview $verdict"
  else
    echo "FAIL: $label: $verdict" >&2
    failed=1
  fi
done
exit $failed

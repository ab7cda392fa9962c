#!/usr/bin/env bash
# The Windows build gives the headers the Linux build gives. For each format
# (MP3, FLAC, Ogg Vorbis, Opus, 24-bit WAV, AIFF; made here by sox, lame and
# ffmpeg from one sweep; and a damaged MP2) and a few option sets, wavtoh runs
# once on Linux and once under Wine: standard error must say the same, and
# the two outputs must agree (tests/support/same_or_close.py):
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
# A damaged MP2 (a byte in 29 changed) on which libmpg123 writes notes of its
# own to standard error, however quiet it is told to be: only wavtoh's
# warning may come out, as on Linux. Repeatable dither (-R) keeps it one.
sox -R -n -r 44100 -c 1 -b 16 tone.wav synth 1 sine 440 vol 0.5
ffmpeg -loglevel error -i tone.wav -c:a mp2 tone.mp2
python3 -c '
import sys
b = bytearray(open("tone.mp2", "rb").read())
for i in range(416, len(b), 29): b[i] ^= 0x5A
open("damaged.mp2", "wb").write(b)'

# input | options
cases=(
  "sweep.mp3|"
  "sweep.mp3|--codec adpcm --rate 11025"
  "sweep.flac|--style avr-gcc --normalize"
  "sweep.ogg|--rate 16000 --dither none"
  "sweep.opus|"
  "sweep24.wav|--codec adpcm"
  "sweep.aiff|--rate 22050 --gain -3 --style c"
  "damaged.mp2|"
)

failed=0
n=0
for entry in "${cases[@]}"; do
  input=${entry%%|*}
  read -r -a options <<< "${entry#*|}"
  n=$((n + 1))
  name="case$n"
  (cd linux && "$linux" -q "${options[@]}" --name "$name" --preview "$name.wav" "../$input" \
    2> "$name.err")
  (cd windows && wine "$windows" -q "${options[@]}" --name "$name" --preview "$name.wav" \
    "../$input" < /dev/null 2> "$name.err")
  label="$input ${options[*]}"
  # Standard error says the same (Windows ends its lines in CR LF).
  if [ "$(tr -d '\r' < "windows/$name.err")" != "$(cat "linux/$name.err")" ]; then
    echo "FAIL: $label: standard error differs:" >&2
    diff "linux/$name.err" <(tr -d '\r' < "windows/$name.err") >&2 || true
    failed=1
  fi
  # The header's bytes, and the samples it plays (for ADPCM the array holds
  # codes): the preview.
  header=$(python3 "$here/../support/same_or_close.py" "linux/$name.h" "windows/$name.h") || true
  if verdict=$(python3 "$here/../support/same_or_close.py" "linux/$name.wav" "windows/$name.wav"); then
    echo "agree: $label: header ${header:-differs}; preview $verdict"
  else
    echo "FAIL: $label: $verdict" >&2
    failed=1
  fi
done
exit $failed

#!/usr/bin/env bash
# wavtoh's command line against the pipelines people use for the same job,
# on a 10-minute 44.1 kHz 16-bit stereo sound, side by side in one run:
#  - the WAV: `wavtoh -o x.h IN` and
#    `sox IN -r 8000 -c 1 -b 8 -e unsigned -t raw - | xxd -i > x.h`;
#  - the same sound as MP3: `wavtoh -o x.h IN.mp3` and
#    `ffmpeg -i IN.mp3 -ar 8000 -ac 1 -f u8 - | xxd -i > x.h`
#    (Debian's sox reads no MP3).
# Runs alternate, five of each; prints the medians, their ratio and each
# command's peak memory (the pipeline's: its largest process).
#   bench/command_line_vs_pipeline.sh [path/to/wavtoh]
set -euo pipefail
# --help: the comment above, as the usage.
if [[ ${1:-} == --help ]]; then sed -n '2,/^set /s/^# \{0,1\}//p' "$0"; exit 0; fi
wavtoh=$(realpath "${1:-build/release/wavtoh}")
for tool in sox ffmpeg xxd lame; do
  command -v "$tool" > /dev/null || { echo "$tool is needed (apt-get install $tool)"; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

sox -n -r 44100 -c 2 -b 16 long.wav synth 600 sine 220:880 sine 330:1320 vol 0.6
lame --quiet -b 128 long.wav long.mp3

seconds() { local t0 t1; t0=$(date +%s.%N); sh -c "$1" > /dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc -l; }
median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
peak_kib() { /usr/bin/time -o peak.txt -f '%M' sh -c "$1" > /dev/null 2>&1; cat peak.txt; }

compare() {  # compare LABEL OURS THEIRS
  local ours=() theirs=()
  for _ in 1 2 3 4 5; do
    ours+=("$(seconds "$2")")
    theirs+=("$(seconds "$3")")
  done
  local a b
  a=$(median "${ours[@]}")
  b=$(median "${theirs[@]}")
  printf '%s: wavtoh %.2f s (peak %s KiB)   pipeline %.2f s (peak %s KiB)   wavtoh/pipeline %.2f\n' \
    "$1" "$a" "$(peak_kib "$2")" "$b" "$(peak_kib "$3")" "$(echo "$a / $b" | bc -l)"
}

compare "10 min WAV, 44.1 kHz stereo" "'$wavtoh' -q -o a.h long.wav" \
  "sox long.wav -r 8000 -c 1 -b 8 -e unsigned -t raw - | xxd -i > b.h"
compare "10 min MP3, 128 kbit/s     " "'$wavtoh' -q -o c.h long.mp3" \
  "ffmpeg -loglevel error -i long.mp3 -ar 8000 -ac 1 -f u8 - | xxd -i > d.h"

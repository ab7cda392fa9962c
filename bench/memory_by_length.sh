#!/usr/bin/env bash
# wavtoh's time and peak memory on one hour of 44.1 kHz 16-bit stereo sound,
# made by sox, and the same hour as a 128 kbit/s MP3 from lame, side by side
# in one run: a plain conversion, ADPCM with its preview, a bank of the hour
# twice (raw, then ADPCM), and --fit at two sizes (4M: nothing fits, told
# from the announced length; 10M: the candidates measured, ADPCM at 5 kHz
# chosen and made). Prints a Markdown table; peak memory is the maximum resident set
# from /usr/bin/time. Needs about 1.5 GB of free space under $TMPDIR.
#   bench/memory_by_length.sh [path/to/wavtoh]
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  echo "usage: bench/memory_by_length.sh [path/to/wavtoh]"
  echo "Times wavtoh and takes its peak memory on one hour of 44.1 kHz stereo, WAV and MP3."
  exit 0
fi
wavtoh=$(realpath "${1:-build/release/wavtoh}")
for tool in sox lame; do
  command -v "$tool" > /dev/null || { echo "$tool is needed (apt-get install $tool)"; exit 2; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (apt-get install time)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

sox -n -r 44100 -c 2 -b 16 hour.wav synth 3600 sine 220:880 sine 330:1320 vol 0.6
lame --quiet -b 128 hour.wav hour.mp3
ln -s hour.wav again.wav
ln -s hour.mp3 again.mp3
mkdir pv

# One run: "seconds peak-MiB", whatever its exit status (--fit 4M fails).
measure() {
  /usr/bin/time -o measured.txt -f '%e %M' "$wavtoh" -q "$@" > /dev/null 2>&1 || true
  read -r seconds kib < <(tail -n 1 measured.txt)  # after time's note of a failure
  printf '%s s | %.1f MiB' "$seconds" "$(echo "$kib / 1024" | bc -l)"
}

row() {  # row LABEL ARGUMENTS... (IN and AGAIN stand for the input and its copy)
  local label=$1 line
  shift
  line="| $label |"
  for ext in wav mp3; do
    local args=()
    for a in "$@"; do
      case $a in
        IN) args+=("hour.$ext") ;;
        AGAIN) args+=("again.$ext") ;;
        *) args+=("$a") ;;
      esac
    done
    line+=" $(measure "${args[@]}") |"
  done
  echo "$line"
}

echo "| run (1 hour, 44.1 kHz stereo) | WAV time | WAV peak | MP3 time | MP3 peak |"
echo "|---|---|---|---|---|"
row '`wavtoh IN` (raw, 8 kHz)' -o raw.h IN
row '`wavtoh --codec adpcm --preview p.wav IN`' --codec adpcm --preview p.wav -o adpcm.h IN
row '`wavtoh --bank b.h --style c --preview pv IN --codec adpcm AGAIN`' --bank b.h --style c \
  --preview pv IN --codec adpcm AGAIN
row '`wavtoh --fit 4M IN` (nothing fits)' --fit 4M -o fit4.h IN
row '`wavtoh --fit 10M IN` (adpcm, 5 kHz)' --fit 10M -o fit10.h IN

#!/usr/bin/env bash
# The search encoder's gain over the greedy one, on sounds made here by
# independent tools: speech from espeak-ng and a chirp and a multi-tone from
# sox, each 8-bit unsigned at 8 kHz
# (sox's dither made repeatable with -R). Needs espeak-ng and sox.
#   bench/adpcm_search_gain.sh [path/to/adpcm_search_gain]
set -euo pipefail
# --help: the comment above, as the usage.
if [[ ${1:-} == --help ]]; then sed -n '2,/^set /s/^# \{0,1\}//p' "$0"; exit 0; fi
root=$(cd "$(dirname "$0")/.." && pwd)
gain=$(realpath "${1:-$root/build/ci-gcc/bench/adpcm_search_gain}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
u8=(-r 8000 -c 1 -b 8 -e unsigned-integer -t raw)
espeak-ng --stdout 'The quick brown fox jumps over the lazy dog, then plays it back from flash.' |
  sox -R -t wav - "${u8[@]}" speech.raw norm -1
sox -R -n "${u8[@]}" chirp.raw synth 4 sine 50-3900 gain -1
sox -R -n -r 8000 -c 3 -t wav - synth 4 sine 220 sine 1250 sine 2900 |
  sox -R -t wav - "${u8[@]}" multitone.raw remix - norm -1
"$gain" speech=speech.raw chirp=chirp.raw multitone=multitone.raw

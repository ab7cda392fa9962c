#!/usr/bin/env bash
# Makes docs/firmware_chime.png: the start of the chime as the sound file
# holds it, and the PWM duty the example players put out for it in simavr
# (pwm_player from the raw bytes, adpcm_player decoding 4-bit codes).
# Needs the example firmware's tools (gcc-avr, avr-libc, arduino-core-avr),
# sox, octave-cli (octave, gnuplot-nox, fonts-freefont-otf), and the
# ci-gcc build (for wavtoh-play-avr).
#   tools/plot_firmware_example.sh
set -euo pipefail
# --help: the comment above, as the usage.
if [[ ${1:-} == --help ]]; then sed -n '2,/^set /s/^# \{0,1\}//p' "$0"; exit 0; fi
root=$(cd "$(dirname "$0")/.." && pwd)
play="$root/build/ci-gcc/wavtoh-play-avr"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make -s -C "$root/examples/firmware" OUT="$work" \
  WAVTOH="$root/build/release/wavtoh" ADPCMLAB="$root/build/release/adpcmlab"
sox "$root/examples/chime.wav" -t u8 - | od -An -v -tu1 > "$work/samples.txt"
# What the PWM pin plays, a value a sample from the first one on.
for player in pwm_player adpcm_player; do
  "$play" --mcu atmega328p --wav "$work/$player.wav" "$work/$player-atmega328p.elf" > /dev/null
  sox "$work/$player.wav" -t u8 - | od -An -v -tu1 -w1 > "$work/$player.txt"
done
cd "$work"
octave-cli --quiet --no-window-system --eval "
  warning('off', 'all'); set(0, 'defaultfigurevisible', 'off');
  s = load('samples.txt')'; s = s(:);
  raw = load('pwm_player.txt')'; raw = raw(:); adpcm = load('adpcm_player.txt')'; adpcm = adpcm(:);
  % The first 8 ms, from the first sample on: 8 samples a millisecond.
  ms = 8; n = ms * 8;
  figure('position', [0 0 1000 480]); hold on;
  [xr, yr] = stairs((0:numel(raw) - 1) / 8, raw);
  [xa, ya] = stairs((0:numel(adpcm) - 1) / 8, adpcm);
  plot(xr, yr, 'r', 'linewidth', 1.5); plot(xa, ya, 'b');
  plot((0:n - 1) / 8, s(1:n), 'k.', 'markersize', 10);
  xlim([0 ms]); ylim([0 255]); xlabel('ms'); ylabel('PWM duty (8-bit)');
  h = legend('pwm_player (raw bytes)', 'adpcm_player (4-bit codes)', 'chime.wav samples', ...
             'location', 'southeast');
  set(h, 'interpreter', 'none');
  title('examples/chime.wav played by the example firmware in simavr (ATmega328P, 16 MHz)');
  print('-dpngcairo', '-r90', '$root/docs/firmware_chime.png');"
echo "wrote $root/docs/firmware_chime.png"

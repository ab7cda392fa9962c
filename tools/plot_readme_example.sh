#!/usr/bin/env bash
# Makes docs/door_mp3_on_uno.png, the README's first picture: a door chime
# made as an MP3 (sox, lame), converted by `wavtoh --style avr-gcc`, built
# into the example Arduino sketch for the ATmega328P, and what its pin plays
# in simavr (wavtoh-play-avr), drawn over the MP3's own waveform: the whole
# sound, and 15 ms of it sample by sample.
# Needs sox, lame, ffmpeg, the example firmware's tools (gcc-avr, avr-libc,
# arduino-core-avr), octave-cli (octave, gnuplot-nox, fonts-freefont-otf) and
# the default build (build/release, wavtoh-play-avr included where simavr
# is); WAVTOH and PLAY_AVR name other builds of the two programs.
#   tools/plot_readme_example.sh
set -euo pipefail
# --help: the comment above, as the usage.
if [[ ${1:-} == --help ]]; then sed -n '2,/^set /s/^# \{0,1\}//p' "$0"; exit 0; fi
root=$(cd "$(dirname "$0")/.." && pwd)
wavtoh=${WAVTOH:-$root/build/release/wavtoh}
play=${PLAY_AVR:-$root/build/release/wavtoh-play-avr}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Ding, dong: two fading notes, stereo at 44.1 kHz, as an MP3 would come.
sox -n -r 44100 -c 1 ding.wav synth 0.6 sine E5 fade h 0.005 0.6 0.59 gain -3 channels 2
sox -n -r 44100 -c 1 dong.wav synth 1.0 sine C5 fade h 0.005 1.0 0.99 gain -3 channels 2
sox ding.wav dong.wav door.wav
lame --quiet -b 128 door.wav door.mp3
mkdir sketch
"$wavtoh" -q --style avr-gcc --text utf-8 --preview heard.wav -o sketch/ door.mp3
make -s -C "$root/examples/firmware" HEADER_FILE="$work/sketch/wav_door.h" ARRAY=wav_door \
  OUT="$work/out" WAVTOH="$wavtoh" "$work/out/arduino-atmega328p.elf"
"$play" --mcu atmega328p --wav played.wav --compare heard.wav out/arduino-atmega328p.elf
# The MP3 as a player decodes it (mono, its own rate), and the pin's values.
ffmpeg -v error -i door.mp3 -ac 1 -f f32le - | od -An -v -tf4 -w4 > input.txt
sox played.wav -t u8 - | od -An -v -tu1 -w1 > played.txt
rate=$(ffprobe -v error -show_entries stream=sample_rate -of csv=p=0 door.mp3 | head -n 1)
octave-cli --quiet --no-window-system --eval "
  warning('off', 'all'); set(0, 'defaultfigurevisible', 'off');
  x = load('input.txt'); p = load('played.txt'); r = $rate;
  tx = (0:numel(x) - 1) / r * 1000; tp = (0:numel(p) - 1) / 8;
  y = (p - 128) / 128;
  figure('position', [0 0 1000 720]);
  subplot(3, 1, 1);
  plot(tx, x, 'color', [0.45 0.45 0.45]);
  xlim([0 tx(end)]); ylim([-1 1]); ylabel('level');
  title('door.mp3: 44.1 kHz stereo, as it comes');
  subplot(3, 1, 2);
  plot(tp, y, 'b');
  xlim([0 tx(end)]); ylim([-1 1]); ylabel('level');
  title('what pin 6 of an ATmega328P (Arduino Uno) plays, 8-bit at 8 kHz: the example sketch in simavr');
  subplot(3, 1, 3); hold on;
  a = 600; b = 615;
  [xs, ys] = stairs(tp, y);
  plot(tx, x, 'color', [0.6 0.6 0.6], 'linewidth', 1.5); plot(xs, ys, 'b', 'linewidth', 1.2);
  plot(tp, y, 'b.', 'markersize', 10);
  xlim([a b]); xlabel('ms'); ylabel('level');
  title('15 ms at the second note, one over the other: each sample held for 1/8000 s');
  print('-dpngcairo', '-r90', '$root/docs/door_mp3_on_uno.png');"
echo "wrote $root/docs/door_mp3_on_uno.png"

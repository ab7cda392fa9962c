// Plays the sounds of a bank by their ids, each at its own rate and codec.
// sounds.h here holds the chime twice, raw at 8000 Hz (SOUNDS_CHIME) and
// as ADPCM codes at 6000 Hz (SOUNDS_CHIME_6K, from a copy named so):
//   wavtoh --bank sounds.h --style avr-gcc chime.wav --codec adpcm --rate 6000 chime_6k.wav
// Use your own bank's prefix (its name in capitals) and the ids of its enum.
#include <wavtoh.h>

#include "sounds.h"

void setup() {
  wavtoh::play(WAVTOH_BANK_SOUND(SOUNDS, SOUNDS_CHIME));
  // An id may be any number too, as from a button or a serial command.
  for (unsigned id = 0; id < SOUNDS_COUNT; ++id) {
    wavtoh::play(WAVTOH_BANK_SOUND(SOUNDS, id));
  }
}

void loop() {}

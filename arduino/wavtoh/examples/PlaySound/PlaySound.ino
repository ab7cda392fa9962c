// Plays wav_chime.h once, at the rate its header gives, on pin 6 of an
// Arduino Uno (pin 13 of a Mega). Wiring: the pin, an RC low-pass
// (4.7 kOhm, 10 nF), an amplifier, the speaker.
//
// For your own sound: `wavtoh door.mp3` writes wav_door.h; put it in this
// sketch's folder (Sketch > Add File...), include it, and name its array
// and the prefix of its constants (the array's name in capitals).
#include <wavtoh.h>

#include "wav_chime.h"

void setup() {
  wavtoh::play(WAVTOH_SOUND(wav_chime, WAV_CHIME));
}

void loop() {}

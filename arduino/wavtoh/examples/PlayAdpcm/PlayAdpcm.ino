// Plays a sound of 4-bit ADPCM codes, half the flash of raw samples,
// decoded on the chip as it plays, then does other work while a second
// sound plays. wav_chime.h here is `wavtoh --codec adpcm --style avr-gcc
// chime.wav`; WAVTOH_SOUND reads the codec from the header, as the rate.
#include <wavtoh.h>

#include "wav_chime.h"

void setup() {
  pinMode(LED_BUILTIN, OUTPUT);
  wavtoh::play(WAVTOH_SOUND(wav_chime, WAV_CHIME));

  // Without waiting: the LED is on while the sound plays.
  wavtoh::start(WAVTOH_SOUND(wav_chime, WAV_CHIME));
  while (wavtoh::isPlaying()) digitalWrite(LED_BUILTIN, HIGH);
  digitalWrite(LED_BUILTIN, LOW);
}

void loop() {}

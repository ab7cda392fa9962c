// Plays wav_chime.h (made by `wavtoh --style avr-gcc examples/chime.wav`)
// on pin 6 of an Arduino Uno (pin 13 of a Mega), at the rate its header
// gives: each sample the duty cycle of an 8-bit PWM output, then it rests
// at 128. Raw samples or 4-bit ADPCM codes (`wavtoh --codec adpcm`, or a
// rate and codec that `wavtoh --fit` chose), decoded as the sketch plays.
// Wiring: the pin, an RC low-pass (4.7 kOhm, 10 nF), an amplifier, the
// speaker.
//
// For another sound, change the three lines below: its header, its array
// and the prefix of its constants (WAV_DOOR for wav_door.h). A sound the
// sketch cannot play at its rate stops the build with an #error that says
// why, instead of playing at the wrong speed.
//
// Put flash_compat.h, pwm_output.h, played_sound.h and the header into this
// sketch's folder, and adpcm_rules.h for ADPCM codes. pwm_output.h is the C
// players' own: the output pin and the timers are set in that one place. In
// C++ the array lives in program memory through PROGMEM and is read only
// with pgm_read_byte (played_sound.h does that).
//
// The sketch takes Timer0 and Timer1 for itself: Timer0's PWM runs at
// 62.5 kHz instead of 976 Hz, and its overflow interrupt is off, so millis()
// and delay() stop. Both would otherwise disturb the sample clock.
#ifndef SOUND_HEADER
#define SOUND_HEADER "wav_chime.h"
#define SOUND wav_chime
#define SOUND_PREFIX WAV_CHIME
#endif

#include "flash_compat.h"
#include "pwm_output.h"

// The interrupt takes at most this many cycles reading near data (195 for
// codes, measured in simavr): a sample must last longer.
#define PLAYER_INTERRUPT_CYCLES 230
#include "played_sound.h"

#if PLAYED_ADPCM
#include "adpcm_rules.h"
AdpcmState decoder;
#endif

volatile uint8_t nextSample = REST;  // made one interrupt ahead
volatile PlayedPosition position = 1;

uint8_t sample_at(PlayedPosition j) {
#if PLAYED_ADPCM
  const uint8_t byte = played_byte(j >> 1);
  const uint8_t code = (j & 1u) ? (uint8_t)(byte & 0x0Fu) : (uint8_t)(byte >> 4);
  return adpcm_decode_code(&decoder, code);
#else
  return played_byte(j);
#endif
}

ISR(TIMER1_COMPA_vect) {
  PWM_DUTY = nextSample;
  if (position < PLAYED_SAMPLES) {
    nextSample = sample_at(position);
    ++position;
  } else if (position == PLAYED_SAMPLES) {
    nextSample = REST;  // written once more, then the timer stops
    ++position;
  } else {
    stop_sample_clock();
  }
}

void setup() {
  noInterrupts();
#if PLAYED_ADPCM
  decoder.pred = PLAYED_START_PRED;
  decoder.index = PLAYED_START_INDEX;
  decoder.step = kStepTable[PLAYED_START_INDEX];
#endif
  start_pwm_output();
  TIMSK0 = 0;  // no millis() tick
  if (PLAYED_SAMPLES > 0) nextSample = sample_at(0);
  start_sample_clock_at(PLAYED_RATE);
  interrupts();
}

void loop() {}

// Plays wav_chime.h (made by wavtoh from examples/chime.wav) on pin 6 of an
// Arduino Uno: 8000 samples a second as the duty cycle of an 8-bit PWM
// output, then rests at 128. Wiring: pin 6, an RC low-pass (4.7 kOhm, 10 nF),
// an amplifier, the speaker.
//
// Put flash_compat.h, pwm_output.h and wav_chime.h into this sketch's
// folder. pwm_output.h is the C players' own: the output pin, the timers and
// the sample rate (SAMPLE_RATE) are set in that one place. In C++ the array
// lives in program memory through PROGMEM and is read only with
// pgm_read_byte (FLASH_BYTE does that).
//
// The sketch takes Timer0 and Timer1 for itself: Timer0's PWM runs at
// 62.5 kHz instead of 976 Hz, and its overflow interrupt is off, so millis()
// and delay() stop. Both would otherwise disturb the sample clock.
#include "flash_compat.h"
#include "pwm_output.h"

#ifndef SOUND_HEADER
#define SOUND_HEADER "wav_chime.h"
#define SOUND wav_chime
#endif
#include SOUND_HEADER

volatile uint8_t nextSample = REST;  // fetched one interrupt ahead
volatile uint16_t position = 1;

ISR(TIMER1_COMPA_vect) {
  PWM_DUTY = nextSample;
  if (position < sizeof SOUND) {
    nextSample = FLASH_BYTE(SOUND, position);
    ++position;
  } else if (position == sizeof SOUND) {
    nextSample = REST;  // written once more, then the timer stops
    ++position;
  } else {
    stop_sample_clock();
  }
}

void setup() {
  noInterrupts();
  start_pwm_output();
  TIMSK0 = 0;  // no millis() tick
  if (sizeof SOUND > 0) nextSample = FLASH_BYTE(SOUND, 0);
  start_sample_clock();
  interrupts();
}

void loop() {}

/*
 * Plays a sound converted by wavtoh from program memory: each 8-bit sample
 * becomes the duty cycle of the PWM output (see pwm_output.h for the pins,
 * timers and wiring), 8000 samples a second. When the sound is over the
 * output rests at 128 and the chip sleeps.
 *
 * Builds for the ATmega328P and the ATmega2560 at 16 MHz and the ATmega16 at
 * 8 MHz (pwm_output.h refuses other chips). The sound is wav_chime.h, made
 * by wavtoh from examples/chime.wav; build with
 * -DSOUND_HEADER='"wav_door.h"' -DSOUND=wav_door for another.
 *
 * A header of more than 32767 bytes made with --style avr-gcc holds the
 * sound in far pieces, read through the header's own function: build with
 * -DSOUND_HEADER='"wav_long.h"' -DSOUND_BYTE=wav_long_byte
 * -DSOUND_LENGTH=WAV_LONG_LENGTH (on a chip with that much flash, such as
 * the ATmega2560).
 */
#include <avr/interrupt.h>
#include <avr/sleep.h>
#include <stdint.h>

#include "flash_compat.h"
#include "pwm_output.h"

#ifndef SOUND_HEADER
#define SOUND_HEADER "wav_chime.h"
#define SOUND wav_chime
#endif
#include SOUND_HEADER

#ifdef SOUND_BYTE
typedef uint32_t Position;
#else
#define SOUND_BYTE(i) FLASH_BYTE(SOUND, i)
#define SOUND_LENGTH (sizeof SOUND)
typedef uint16_t Position;
#endif

/* The sample the next interrupt puts out, fetched ahead so that every
 * interrupt writes at the same cycle after it starts. */
static volatile uint8_t nextSample = REST;
static volatile Position position = 1;

ISR(TIMER1_COMPA_vect) {
  PWM_DUTY = nextSample;
  if (position < SOUND_LENGTH) {
    nextSample = SOUND_BYTE(position);
    ++position;
  } else if (position == SOUND_LENGTH) {
    nextSample = REST; /* written once more, then the clock stops */
    ++position;
  } else {
    stop_sample_clock();
  }
}

int main(void) {
  start_pwm_output();
  if (SOUND_LENGTH > 0) nextSample = SOUND_BYTE(0);
  start_sample_clock();
  set_sleep_mode(SLEEP_MODE_IDLE); /* the only sleep in which Timer0 and Timer1 run */
  sei();
  for (;;) {
    sleep_mode();
  }
}

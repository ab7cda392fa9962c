/*
 * Plays a sound converted by wavtoh from program memory: each 8-bit sample
 * becomes the duty cycle of the PWM output (see pwm_output.h for the pins,
 * timers and wiring), at the rate its header gives. When the sound is over
 * the output rests at 128 and the chip sleeps.
 *
 * Builds for the ATmega328P and the ATmega2560 at 16 MHz and the ATmega16 at
 * 8 MHz (pwm_output.h refuses other chips). The sound is wav_chime.h, made
 * by wavtoh from examples/chime.wav; for another, name its header, its
 * array and the prefix of its constants:
 *   -DSOUND_HEADER='"wav_door.h"' -DSOUND=wav_door -DSOUND_PREFIX=WAV_DOOR
 * The rate comes from WAV_DOOR_RATE; a header of more than 32767 bytes in
 * far pieces (--style avr-gcc) is read through its own wav_door_byte(), on
 * a chip with that much flash, such as the ATmega2560. A header without
 * constants (wavtoh's prompt writes one) takes -DSOUND_RATE=8000 instead of
 * SOUND_PREFIX. played_sound.h stops the build for a sound this player
 * cannot play at its rate, and for 4-bit codes (adpcm_player plays those).
 */
#include <avr/interrupt.h>
#include <avr/sleep.h>
#include <stdint.h>

#include "flash_compat.h"
#include "pwm_output.h"

#ifndef SOUND_HEADER
#define SOUND_HEADER "wav_chime.h"
#define SOUND wav_chime
#define SOUND_PREFIX WAV_CHIME
#endif
/* The interrupt below takes at most this many cycles reading near data
 * (79, measured in simavr): a sample must last longer. */
#define PLAYER_INTERRUPT_CYCLES 100
#include "played_sound.h"

#if PLAYED_ADPCM
#error "the header holds 4-bit ADPCM codes: pwm_player plays raw samples; build adpcm_player for it"
#endif

/* The sample the next interrupt puts out, fetched ahead so that every
 * interrupt writes at the same cycle after it starts. */
static volatile uint8_t nextSample = REST;
static volatile PlayedPosition position = 1;

ISR(TIMER1_COMPA_vect) {
  PWM_DUTY = nextSample;
  if (position < PLAYED_SAMPLES) {
    nextSample = played_byte(position);
    ++position;
  } else if (position == PLAYED_SAMPLES) {
    nextSample = REST; /* written once more, then the clock stops */
    ++position;
  } else {
    stop_sample_clock();
  }
}

int main(void) {
  start_pwm_output();
  if (PLAYED_SAMPLES > 0) nextSample = played_byte(0);
  start_sample_clock_at(PLAYED_RATE);
  set_sleep_mode(SLEEP_MODE_IDLE); /* the only sleep in which Timer0 and Timer1 run */
  sei();
  for (;;) {
    sleep_mode();
  }
}

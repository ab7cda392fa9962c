/*
 * Plays 4-bit ADPCM codes from program memory, decoding every sample on the
 * chip: the same output and sample clock as pwm_player (see pwm_output.h),
 * for half the flash. Builds for the ATmega328P and the ATmega2560 at
 * 16 MHz and the ATmega16 at 8 MHz. The decoding rules come from
 * adpcm_rules.h, the file the host tools are built from, so the chip plays
 * what the host decodes.
 *
 * A header made by `wavtoh --codec adpcm` is taken as it is: name it, its
 * array and the prefix of its constants,
 *   -DSOUND_HEADER='"wav_door.h"' -DSOUND=wav_door -DSOUND_PREFIX=WAV_DOOR
 * and the player takes the rate, the number of samples and the decoder's
 * start from WAV_DOOR_RATE, _LENGTH, _START_PRED and _START_INDEX; data in
 * far pieces (--style avr-gcc, more than 32767 bytes) is read through the
 * header's own wav_door_byte(), on the ATmega2560. played_sound.h stops the
 * build for a sound this player cannot play at its rate, and for raw
 * samples (pwm_player plays those).
 *
 * Without SOUND_HEADER it plays adpcmlab's adpcm.txt, included into a flash
 * array as it is, at SOUND_RATE (-DSOUND_RATE=8000: the rate of the WAV file
 * adpcmlab read). adpcm.txt holds whole bytes only: an odd last sample has
 * no code and is not played.
 */
#include <avr/interrupt.h>
#include <avr/sleep.h>
#include <stdint.h>

#include "adpcm_rules.h"
#include "flash_compat.h"
#include "pwm_output.h"

#ifndef SOUND_HEADER
static const __flash unsigned char codes[] = {
#include "adpcm.txt"
};
#define SOUND codes
#define SOUND_SAMPLES (2u * sizeof codes)
/* The coder's own start (ADPCM_INITIAL_STATE). */
#define SOUND_START_PRED 0
#define SOUND_START_INDEX 0
#endif
/* The interrupt below takes at most this many cycles reading near data
 * (173, measured in simavr): a sample must last longer. */
#define PLAYER_INTERRUPT_CYCLES 230
#include "played_sound.h"

#if !PLAYED_ADPCM
#error "the header holds raw samples: adpcm_player decodes 4-bit ADPCM codes; build pwm_player for it"
#endif

#ifdef SOUND_HEADER
/* The step is the table's at the start index, set before the first code. */
static AdpcmState decoder = {PLAYED_START_PRED, PLAYED_START_INDEX, 0};
#else
static AdpcmState decoder = ADPCM_INITIAL_STATE;
#endif
/* Decoded one interrupt ahead, so that every interrupt writes at the same
 * cycle after it starts, whatever decoding the next sample takes. */
static volatile uint8_t nextSample = REST;
static volatile PlayedPosition position = 1;

static uint8_t decode(PlayedPosition j) {
  const uint8_t byte = played_byte(j >> 1);
  const uint8_t code = (j & 1u) ? (uint8_t)(byte & 0x0Fu) : (uint8_t)(byte >> 4);
  return adpcm_decode_code(&decoder, code);
}

ISR(TIMER1_COMPA_vect) {
  PWM_DUTY = nextSample;
  if (position < PLAYED_SAMPLES) {
    nextSample = decode(position);
    ++position;
  } else if (position == PLAYED_SAMPLES) {
    nextSample = REST; /* written once more, then the clock stops */
    ++position;
  } else {
    stop_sample_clock();
  }
}

int main(void) {
#ifdef SOUND_HEADER
  decoder.step = kStepTable[PLAYED_START_INDEX];
#endif
  start_pwm_output();
  if (PLAYED_SAMPLES > 0) nextSample = decode(0);
  start_sample_clock_at(PLAYED_RATE);
  set_sleep_mode(SLEEP_MODE_IDLE); /* the only sleep in which Timer0 and Timer1 run */
  sei();
  for (;;) {
    sleep_mode();
  }
}

/*
 * Plays adpcmlab's packed 4-bit codes from program memory, decoding every
 * sample on the chip: the same output and 8 kHz sample clock as pwm_player
 * (see pwm_output.h), for half the flash. Builds for the ATmega328P at
 * 16 MHz and the ATmega16 at 8 MHz.
 *
 * The codes are adpcm.txt exactly as adpcmlab writes it, included into a
 * flash array. The decoding rules come from adpcm_rules.h, the file the host
 * tools are built from, so the chip plays what pcm.txt shows. adpcm.txt
 * holds whole bytes only: an odd last sample has no code and is not played.
 *
 * Built with -DSOUND_HEADER='"x.h"' -DSOUND=x, it plays codes made for
 * firmware by the search encoder (adpcm/adpcm_search_encoder.h) instead.
 * That header holds the flash array x (two codes a byte, an odd last code
 * in the high nibble of a last byte), SOUND_SAMPLES, and the state the
 * decoder starts from, SOUND_START_PRED and SOUND_START_INDEX. The decoding
 * is the same; only the start differs.
 */
#include <avr/interrupt.h>
#include <avr/sleep.h>
#include <stdint.h>

#include "adpcm_rules.h"
#include "pwm_output.h"

#ifdef SOUND_HEADER
#include "flash_compat.h"
#include SOUND_HEADER
#define CODES SOUND
#define SAMPLES ((uint16_t)SOUND_SAMPLES)
/* The step is the table's at the start index, set before the first code. */
static AdpcmState decoder = {SOUND_START_PRED, SOUND_START_INDEX, 0};
#else
static const __flash unsigned char codes[] = {
#include "adpcm.txt"
};
#define CODES codes
#define SAMPLES (2u * sizeof codes)

static AdpcmState decoder = ADPCM_INITIAL_STATE;
#endif
/* Decoded one interrupt ahead, so that every interrupt writes at the same
 * cycle after it starts, whatever decoding the next sample takes. */
static volatile uint8_t nextSample = REST;
static volatile uint16_t position = 1;

static uint8_t decode(uint16_t j) {
  const uint8_t byte = CODES[j >> 1];
  const uint8_t code = (j & 1u) ? (uint8_t)(byte & 0x0Fu) : (uint8_t)(byte >> 4);
  return adpcm_decode_code(&decoder, code);
}

ISR(TIMER1_COMPA_vect) {
  PWM_DUTY = nextSample;
  if (position < SAMPLES) {
    nextSample = decode(position);
    ++position;
  } else if (position == SAMPLES) {
    nextSample = REST; /* written once more, then the clock stops */
    ++position;
  } else {
    stop_sample_clock();
  }
}

int main(void) {
#ifdef SOUND_HEADER
  decoder.step = kStepTable[SOUND_START_INDEX];
#endif
  start_pwm_output();
  if (SAMPLES > 0) nextSample = decode(0);
  start_sample_clock();
  set_sleep_mode(SLEEP_MODE_IDLE); /* the only sleep in which Timer0 and Timer1 run */
  sei();
  for (;;) {
    sleep_mode();
  }
}

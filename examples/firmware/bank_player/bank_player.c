/*
 * Plays the sounds of a bank made by `wavtoh --bank`, each by its id: raw
 * samples or ADPCM codes (decoded on the chip), each at its own rate, from
 * near or far flash alike. The output and wiring are pwm_output.h's.
 *
 * Build with -DBANK_HEADER='"sounds.h"' -DBANK=SOUNDS (the bank's prefix in
 * capitals, as its header's constants start). This example plays every
 * sound of the bank once, in the order of their ids; play_sound(id) is the
 * part to take into a firmware of your own.
 *
 * The header reads the bank through two macros, whatever the style keeps
 * where: <BANK>_GET(id, &sound) copies the sound's entry of the table, and
 * <BANK>_BYTE(offset) reads a byte of the data. Headers in the flash style
 * read through flash_compat.h, included first.
 */
#include <avr/interrupt.h>
#include <avr/sleep.h>
#include <stdint.h>

#include "adpcm_rules.h"
#include "flash_compat.h"
#include "pwm_output.h"

#include BANK_HEADER

/* Lower case: no bank's own names are spelled so, whatever BANK is. */
#define paste2(a, b) a##b
#define paste(a, b) paste2(a, b)
#define bank_get paste(BANK, _GET)
#define bank_byte paste(BANK, _BYTE)
#define bank_count paste(BANK, _COUNT)

static struct wavtoh_sound playing;
static AdpcmState decoder;
/* The sample the next interrupt puts out, made one interrupt ahead so that
 * every interrupt writes at the same cycle after it starts. */
static volatile uint8_t nextSample = REST;
static volatile uint32_t position;
static volatile uint8_t finished = 1;

/* Sample j of the sound playing; for ADPCM, samples come in order. */
static uint8_t sample_at(uint32_t j) {
  if (playing.codec == WAVTOH_RAW) return bank_byte(playing.offset + j);
  const uint8_t byte = bank_byte(playing.offset + (j >> 1));
  const uint8_t code = (j & 1u) ? (uint8_t)(byte & 0x0Fu) : (uint8_t)(byte >> 4);
  return adpcm_decode_code(&decoder, code);
}

ISR(TIMER1_COMPA_vect) {
  PWM_DUTY = nextSample;
  if (position < playing.length) {
    nextSample = sample_at(position);
    ++position;
  } else if (position == playing.length) {
    nextSample = REST; /* written once more, then the clock stops */
    ++position;
  } else {
    stop_sample_clock();
    finished = 1;
  }
}

/* Starts sound `id`; it plays on under the interrupt. */
static void play_sound(uint16_t id) {
  stop_sample_clock();
  bank_get(id, &playing);
  decoder.pred = playing.start_pred;
  decoder.index = (int8_t)playing.start_index;
  decoder.step = kStepTable[playing.start_index];
  position = 1;
  nextSample = playing.length > 0 ? sample_at(0) : REST;
  finished = 0;
  start_sample_clock_at(playing.rate);
}

/* Sleeps until the sound is over. Interrupts are off between the check and
 * the sleep: the one after sei() runs only once the chip sleeps, so the last
 * interrupt cannot slip in between and leave it asleep for good. */
static void wait_for_sound(void) {
  cli();
  while (!finished) {
    sleep_enable();
    sei();
    sleep_cpu();
    sleep_disable();
    cli();
  }
  sei();
}

int main(void) {
  start_pwm_output();
  set_sleep_mode(SLEEP_MODE_IDLE); /* the only sleep in which Timer0 and Timer1 run */
  sei();
  for (uint16_t id = 0; id < bank_count; ++id) {
    play_sound(id);
    wait_for_sound();
  }
  for (;;) {
    sleep_mode();
  }
}

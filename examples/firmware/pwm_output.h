/*
 * The sound output shared by the example players: an 8-bit PWM duty cycle
 * as the sample value, and an interrupt at the sample rate.
 *
 *   ATmega328P (Arduino Uno): output OC0A, pin PD6 (Arduino pin 6).
 *   ATmega2560 (Arduino Mega): output OC0A, pin PB7 (Arduino pin 13).
 *   ATmega16: output OC0, pin PB3.
 *
 * Any other chip stops the build: where its output pin and timer registers
 * are has not been checked, and a wrong pin plays nothing.
 *
 * Timer0 runs fast PWM with no prescaler, F_CPU / 256 (62.5 kHz at 16 MHz,
 * 31.25 kHz at 8 MHz), far above the sound. Timer1, the sample clock, counts
 * F_CPU / rate cycles (to the nearest whole cycle) and raises
 * TIMER1_COMPA_vect once a sample: start_sample_clock_at(rate). Wire the pin
 * through an RC low-pass (4.7 kOhm and 10 nF, about 3.4 kHz) to an amplifier
 * and the speaker.
 */
#ifndef PWM_OUTPUT_H
#define PWM_OUTPUT_H

#include <avr/io.h>
#include <stdint.h>

#ifndef F_CPU
#error "F_CPU must be the chip's clock in Hz (-DF_CPU=16000000UL): the sample clock counts its cycles"
#endif

/* The middle of 8-bit unsigned sound: silence. */
#define REST 128

#if defined(__AVR_ATmega328P__) || defined(__AVR_ATmega2560__)
/* Timer0 has two compare units; A drives the output. */
#define PWM_DUTY OCR0A
#define SAMPLE_CLOCK_MASK TIMSK1
#define SAMPLE_CLOCK_FLAGS TIFR1
static inline void start_pwm_output(void) {
  PWM_DUTY = REST;
#if defined(__AVR_ATmega328P__)
  DDRD |= _BV(DDD6);
#else
  DDRB |= _BV(DDB7);
#endif
  TCCR0A = _BV(COM0A1) | _BV(WGM01) | _BV(WGM00); /* fast PWM, non-inverting */
  TCCR0B = _BV(CS00);                             /* no prescaler */
}
#elif defined(__AVR_ATmega16__)
/* One compare unit. */
#define PWM_DUTY OCR0
#define SAMPLE_CLOCK_MASK TIMSK
#define SAMPLE_CLOCK_FLAGS TIFR
static inline void start_pwm_output(void) {
  PWM_DUTY = REST;
  DDRB |= _BV(DDB3);
  TCCR0 = _BV(WGM01) | _BV(WGM00) | _BV(COM01) | _BV(CS00);
}
#else
#error "pwm_output.h knows the output pin of the ATmega328P, ATmega2560 and ATmega16 only (-mmcu=atmega328p, atmega2560 or atmega16)"
#endif

/* The sample clock's period for `rate` samples a second: F_CPU / rate
 * cycles, to the nearest. Timer1 counts up to 65536 cycles (no prescaler). */
#define SAMPLE_PERIOD(rate) ((F_CPU + (rate) / 2) / (rate))
#define SAMPLE_PERIOD_MAX 65536UL
/* Whether that period plays `rate` within 0.5 %:
 * |F_CPU - rate * period| <= rate * period / 200. Usable in #if. */
#define SAMPLE_CLOCK_WITHIN(rate)                                                  \
  ((F_CPU > SAMPLE_PERIOD(rate) * (rate) ? F_CPU - SAMPLE_PERIOD(rate) * (rate)    \
                                         : SAMPLE_PERIOD(rate) * (rate) - F_CPU) * \
       200 <=                                                                      \
   SAMPLE_PERIOD(rate) * (rate))

/* Timer1 may be running already: the Arduino core starts it as a PWM timer,
 * where OCR1A takes a new value only at the end of a period and a compare
 * flag may be pending. So it is stopped and set up from scratch, and the
 * first interrupt comes one whole sample period after the start. */
static inline void start_sample_clock_at(uint32_t rate) {
  TCCR1B = 0;
  TCCR1A = 0;
  TCNT1 = 0;
  OCR1A = (uint16_t)(SAMPLE_PERIOD(rate) - 1); /* counts 0 to OCR1A */
  SAMPLE_CLOCK_FLAGS = _BV(OCF1A); /* writing 1 clears the flag */
  SAMPLE_CLOCK_MASK |= _BV(OCIE1A);
  TCCR1B = _BV(WGM12) | _BV(CS10); /* CTC, no prescaler */
}

static inline void stop_sample_clock(void) { SAMPLE_CLOCK_MASK &= (uint8_t)~_BV(OCIE1A); }

#endif

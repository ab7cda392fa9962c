/*
 * The sound a player of one sound plays, as its header describes it: the
 * rate, the number of samples, the codec, and where the bytes are. Shared
 * by pwm_player, adpcm_player and the Arduino sketch, so that each plays a
 * header as it is, at its own rate, or does not build.
 *
 * Include it after flash_compat.h and pwm_output.h, with
 *   SOUND_HEADER  the header, as a string: "wav_door.h"
 *   SOUND         its array: wav_door
 *   SOUND_PREFIX  its constants' prefix, in capitals: WAV_DOOR
 * and PLAYER_INTERRUPT_CYCLES, the most cycles the player's sample
 * interrupt takes reading near data (far pieces add PLAYED_FAR_CYCLES). The constants of a header made by wavtoh's command line
 * tell everything: <PREFIX>_RATE, _LENGTH, for 4-bit codes _CODEC_ADPCM,
 * _BYTES, _START_PRED and _START_INDEX, and _FAR for data in far pieces.
 *
 * A header without constants (wavtoh's prompt writes one) is taken with
 * SOUND_RATE instead of SOUND_PREFIX, and holds raw samples, or 4-bit codes
 * when it defines SOUND_SAMPLES, SOUND_START_PRED and SOUND_START_INDEX.
 * A player whose sound is its own array defines SOUND and those itself,
 * without SOUND_HEADER.
 *
 * It gives
 *   PLAYED_RATE          samples a second
 *   PLAYED_SAMPLES       how many
 *   PLAYED_ADPCM         1 for 4-bit codes, 0 for raw samples
 *   PLAYED_START_PRED, PLAYED_START_INDEX   the decoder's start, for codes
 *   PlayedPosition       an unsigned type that counts the samples
 *   played_byte(i)       byte i of the data, near or in far pieces
 * and stops the build with #error, saying why, rather than play a sound at
 * the wrong speed or play noise: a rate the sample clock cannot make within
 * 0.5 % at this F_CPU, or too fast for the player's interrupt; a header
 * whose rate is not known; samples in a codec it does not know; an array
 * in RAM instead of flash.
 */
#ifndef PLAYED_SOUND_H
#define PLAYED_SOUND_H

#include <stdint.h>

#ifndef PLAYER_INTERRUPT_CYCLES
#error "the player must define PLAYER_INTERRUPT_CYCLES before including played_sound.h"
#endif

#ifdef SOUND_HEADER
#include SOUND_HEADER
#endif
#ifndef SOUND
#error "SOUND must name the sound's array (-DSOUND=wav_door), as its header declares it"
#endif

/* Names pasted from the prefix or the array's name: two steps, so that the
 * argument is expanded first. In #if, a constant the header does not
 * define counts as 0. */
#define PLAYED_PASTE2(a, b) a##b
#define PLAYED_PASTE(a, b) PLAYED_PASTE2(a, b)

#ifdef SOUND_PREFIX
#define HEADER_CONSTANT(suffix) PLAYED_PASTE(SOUND_PREFIX, suffix)
#if !(HEADER_CONSTANT(_RATE) + 0)
#error "the header defines no <SOUND_PREFIX>_RATE: SOUND_PREFIX must be the prefix of its constants in capitals (WAV_DOOR for wav_door.h); a header without constants takes SOUND_RATE instead"
#endif
#if defined(SOUND_RATE) && (SOUND_RATE + 0) != HEADER_CONSTANT(_RATE)
#error "SOUND_RATE differs from the rate the header gives (<SOUND_PREFIX>_RATE)"
#endif
#if HEADER_CONSTANT(_BYTES) && !HEADER_CONSTANT(_CODEC_ADPCM)
#error "the header's samples are in a codec this player does not decode (it defines <SOUND_PREFIX>_BYTES, and no _CODEC_ADPCM)"
#endif
#define PLAYED_RATE HEADER_CONSTANT(_RATE)
#define PLAYED_SAMPLES HEADER_CONSTANT(_LENGTH)
#if HEADER_CONSTANT(_CODEC_ADPCM)
#define PLAYED_ADPCM 1
#define PLAYED_BYTES HEADER_CONSTANT(_BYTES)
#define PLAYED_START_PRED HEADER_CONSTANT(_START_PRED)
#define PLAYED_START_INDEX HEADER_CONSTANT(_START_INDEX)
#if PLAYED_BYTES != (PLAYED_SAMPLES + 1) / 2
#error "the header's <SOUND_PREFIX>_BYTES is not two codes a byte of its _LENGTH"
#endif
#else
#define PLAYED_ADPCM 0
#define PLAYED_BYTES PLAYED_SAMPLES
#endif
#define PLAYED_FAR HEADER_CONSTANT(_FAR)

#else /* a header without constants */
#if !(SOUND_RATE + 0)
#error "the sound's rate is not known: give SOUND_PREFIX, the prefix of its header's constants (WAV_DOOR for wav_door.h), or SOUND_RATE for a header without them"
#endif
#define PLAYED_RATE SOUND_RATE
#ifdef SOUND_SAMPLES
#define PLAYED_ADPCM 1
#define PLAYED_SAMPLES SOUND_SAMPLES
#define PLAYED_BYTES ((PLAYED_SAMPLES + 1u) / 2u)
#define PLAYED_START_PRED SOUND_START_PRED
#define PLAYED_START_INDEX SOUND_START_INDEX
#else
#define PLAYED_ADPCM 0
#define PLAYED_SAMPLES (sizeof SOUND)
#define PLAYED_BYTES PLAYED_SAMPLES
#endif
#define PLAYED_FAR 0
#endif

#if PLAYED_ADPCM && (PLAYED_START_INDEX < 0 || PLAYED_START_INDEX > 21)
#error "the decoder's start index is outside the step table (0 to 21)"
#endif

/* A byte from far pieces costs the interrupt about 180 cycles more than a
 * near one (the header's reader is a call; measured in simavr). */
#define PLAYED_FAR_CYCLES 200
#if PLAYED_FAR
#define PLAYED_INTERRUPT_CYCLES (PLAYER_INTERRUPT_CYCLES + PLAYED_FAR_CYCLES)
#else
#define PLAYED_INTERRUPT_CYCLES PLAYER_INTERRUPT_CYCLES
#endif

/* The sample clock: Timer1's whole cycles, within 0.5 % of the rate, and
 * long enough for the interrupt that puts each sample out. */
#if !(PLAYED_RATE + 0)
/* unknown: said above */
#elif PLAYED_RATE > F_CPU
#error "the sound's rate is above the chip's clock (F_CPU)"
#elif SAMPLE_PERIOD(PLAYED_RATE) > SAMPLE_PERIOD_MAX
#error "the sound's rate is too low for the sample clock at this F_CPU: Timer1 counts at most 65536 cycles a sample"
#elif !SAMPLE_CLOCK_WITHIN(PLAYED_RATE)
#error "the sample clock cannot make the sound's rate within 0.5 % at this F_CPU: F_CPU / rate is too far from a whole number of cycles"
#elif SAMPLE_PERIOD(PLAYED_RATE) < PLAYED_INTERRUPT_CYCLES
#error "the sound's rate is too high for this player at this F_CPU: its interrupt would take longer than a sample"
#endif

/* Far pieces: the header's own reader, <array>_byte(i), on a chip with
 * more than 64 KiB of flash (the header refuses others). Near data, in
 * either style (const __flash, or PROGMEM), is read from program memory;
 * an array of the c style is in RAM on an AVR and would play noise. */
#if PLAYED_FAR
typedef uint32_t PlayedPosition;
#define played_byte(i) PLAYED_PASTE(SOUND, _byte)(i)
#else
typedef uint16_t PlayedPosition;
#if !defined(__cplusplus) && !defined(__PGMSPACE_H_)
_Static_assert(__builtin_types_compatible_p(__typeof__(&SOUND[0]), const __flash unsigned char*),
               "the array is not in flash (a --style c header is for other chips): "
               "make it with --style avr-gcc or flash");
#endif
#include <avr/pgmspace.h>
#define played_byte(i) pgm_read_byte(&SOUND[i])
#ifdef __cplusplus
static_assert(sizeof SOUND == PLAYED_BYTES,
              "the array is not the size its header gives: a codec this player does not know?");
#else
_Static_assert(sizeof SOUND == PLAYED_BYTES,
               "the array is not the size its header gives: a codec this player does not know?");
#endif
#endif

#endif

/*
 * wavtoh for Arduino: plays a sound that wavtoh converted into a header, at
 * the header's rate and codec, on the Arduino Uno (ATmega328P) and Mega
 * (ATmega2560).
 *
 *   #include <wavtoh.h>
 *   #include "wav_door.h"      // wavtoh --style avr-gcc door.mp3
 *   #include "sounds.h"        // wavtoh --bank sounds.h --style avr-gcc ...
 *
 *   wavtoh::play(WAVTOH_SOUND(wav_door, WAV_DOOR));     // waits for its end
 *   wavtoh::play(WAVTOH_BANK_SOUND(SOUNDS, SOUNDS_BELL));
 *   wavtoh::start(WAVTOH_SOUND(wav_door, WAV_DOOR));    // returns at once
 *   while (wavtoh::isPlaying()) { ... }                 // wavtoh::stop() ends it
 *
 * WAVTOH_SOUND takes the array and the prefix of its constants (the array's
 * name in capitals): raw samples or 4-bit ADPCM codes (--codec adpcm), one
 * array or far pieces (--style avr-gcc, more than 32767 bytes, Mega only).
 * A rate the chip cannot play stops the build with a message that says
 * why. WAVTOH_BANK_SOUND takes a bank's prefix and a sound's id; a bank's
 * rates are known only as it plays: start() and play() return false for a
 * sound they cannot play (an id past the bank, a rate out of reach), and
 * play nothing.
 *
 * Output: pin 6 on the Uno (OC0A, PD6), pin 13 on the Mega (OC0A, PB7), an
 * 8-bit PWM at 62.5 kHz. Wire it through an RC low-pass (4.7 kOhm, 10 nF) to
 * an amplifier and the speaker, never the speaker straight from the pin.
 *
 * Timers: while a sound plays, the library takes Timer0 (the PWM, at full
 * speed) and Timer1 (the sample clock, its compare A interrupt). millis(),
 * micros() and delay() stand still meanwhile, and analogWrite() on the
 * Timer0 and Timer1 pins and the Servo library on the Uno do not work.
 * When the sound ends (or stop()), both timers get back the settings they
 * had: millis() and delay() go on (not counting the sound's time), and the
 * pin leaves the PWM, which the speaker hears as a soft click.
 */
#ifndef WAVTOH_ARDUINO_H
#define WAVTOH_ARDUINO_H

#include <stdint.h>

#if !defined(__AVR_ATmega328P__) && !defined(__AVR_ATmega2560__)
#error "wavtoh plays on the ATmega328P (Arduino Uno, Nano) and the ATmega2560 (Arduino Mega) only: on other chips its output pin and timers have not been checked, and a wrong pin plays nothing"
#endif

/* The flash keyword of flash-style headers, and the PWM output and sample
 * clock of the C players, the same files. */
#include "flash_compat.h"
#include "pwm_output.h"

namespace wavtoh {

/* A sound as the chip plays it. WAVTOH_SOUND and WAVTOH_BANK_SOUND make one. */
struct Sound {
  const uint8_t* data;        /* in program memory; nullptr: the bytes come through `read` */
  uint8_t (*read)(uint32_t);  /* far pieces or a bank's data: byte `offset + i` */
  uint32_t offset;
  uint32_t length;  /* samples; 0 plays nothing */
  uint32_t rate;    /* samples a second */
  uint8_t adpcm;    /* 1: 4-bit codes, two a byte, high nibble first */
  uint8_t startPred;
  uint8_t startIndex;
};

/* The most cycles the sample interrupt takes (274 and 430 measured in
 * simavr, decoding ADPCM): a sample must last longer. Bytes read through a
 * function (far pieces, a bank) cost more than bytes of one array. */
constexpr uint32_t kInterruptCycles = 300;
constexpr uint32_t kReadInterruptCycles = 480;

/* Whether Timer1 can count `rate` within 0.5 % at F_CPU, in whole cycles
 * (pwm_output.h's rule). */
constexpr bool clockReaches(uint32_t rate) {
  return rate > 0 && rate <= F_CPU && SAMPLE_PERIOD(rate) <= SAMPLE_PERIOD_MAX;
}
constexpr bool clockWithin(uint32_t rate) {
  return clockReaches(rate) && SAMPLE_CLOCK_WITHIN(rate);
}
/* Whether a sample at `rate` lasts longer than the interrupt. */
constexpr bool interruptFits(uint32_t rate, bool read) {
  return clockReaches(rate) &&
         SAMPLE_PERIOD(rate) >= (read ? kReadInterruptCycles : kInterruptCycles);
}

/* Starts `sound` and returns at once; a sound playing stops first. False,
 * and nothing plays, for a sound of no samples or one whose rate the chip
 * cannot keep. */
bool start(const Sound& sound);
/* Starts `sound` and waits for its end. False as start(). */
bool play(const Sound& sound);
bool isPlaying();
/* Ends the sound playing, if any, and gives the timers back. */
void stop();

}  // namespace wavtoh

/* ---- How the macros read a header; nothing to call from a sketch. ------ */

#define WAVTOH_CAT_(a, b) a##b
#define WAVTOH_CAT(a, b) WAVTOH_CAT_(a, b)
#define WAVTOH_SECOND_(a, b, ...) b
#define WAVTOH_SECOND(...) WAVTOH_SECOND_(__VA_ARGS__)
/* 1 when `x` is a macro that stands for 1 (a header's _FAR or _CODEC_ADPCM),
 * 0 when it is any other word, such as a constant the header leaves out. */
#define WAVTOH_PROBE_1 ~, 1
#define WAVTOH_IS_1(x) WAVTOH_SECOND(WAVTOH_CAT(WAVTOH_PROBE_, x), 0, ~)

/* By _FAR: one array, read directly (0); far pieces, through the header's
 * own reader (1). Only one array has a size to check. */
#define WAVTOH_DATA_0(array) array, nullptr
#define WAVTOH_DATA_1(array) nullptr, &array##_byte
#define WAVTOH_SIZE_0(array, bytes)                                         \
  static_assert(sizeof array == (bytes),                                    \
                "the array is not the size its header gives: a codec this " \
                "library does not know?");
#define WAVTOH_SIZE_1(array, bytes)
/* By _CODEC_ADPCM: raw samples (0), 4-bit codes (1). */
#define WAVTOH_BYTES_0(PREFIX) PREFIX##_LENGTH
#define WAVTOH_BYTES_1(PREFIX) PREFIX##_BYTES
#define WAVTOH_CODEC_0(PREFIX) 0, 0, 0
#define WAVTOH_CODEC_1(PREFIX) 1, PREFIX##_START_PRED, PREFIX##_START_INDEX

#define WAVTOH_SOUND_(array, PREFIX, far, adpcm)                                                \
  ([]() -> ::wavtoh::Sound {                                                                    \
    WAVTOH_CAT(WAVTOH_SIZE_, far)(array, WAVTOH_CAT(WAVTOH_BYTES_, adpcm)(PREFIX))              \
    static_assert(::wavtoh::clockReaches(PREFIX##_RATE),                                        \
                  "the sound's rate is too low for the sample clock at this F_CPU: Timer1 "     \
                  "counts at most 65536 cycles a sample");                                      \
    static_assert(::wavtoh::clockWithin(PREFIX##_RATE),                                         \
                  "the sample clock cannot make the sound's rate within 0.5 % at this F_CPU: "  \
                  "F_CPU / rate is too far from a whole number of cycles");                     \
    static_assert(::wavtoh::interruptFits(PREFIX##_RATE, far),                                  \
                  "the sound's rate is too high for this chip at this F_CPU: the interrupt "    \
                  "would take longer than a sample");                                           \
    return ::wavtoh::Sound{WAVTOH_CAT(WAVTOH_DATA_, far)(array), 0, PREFIX##_LENGTH,            \
                           PREFIX##_RATE, WAVTOH_CAT(WAVTOH_CODEC_, adpcm)(PREFIX)};            \
  }())

/* The sound of wav_<name>.h: its array and the prefix of its constants. */
#define WAVTOH_SOUND(array, PREFIX) \
  WAVTOH_SOUND_(array, PREFIX, WAVTOH_IS_1(PREFIX##_FAR), WAVTOH_IS_1(PREFIX##_CODEC_ADPCM))

/* Sound `id` of a bank: its prefix (SOUNDS for sounds.h) and an id of its
 * enum, or any number. Read through the bank's own macros. */
#define WAVTOH_BANK_SOUND(BANK, id)                                                           \
  ([](unsigned long wavtohId) -> ::wavtoh::Sound {                                            \
    struct wavtoh_sound entry;                                                                \
    if (wavtohId >= BANK##_COUNT) return ::wavtoh::Sound{};                                   \
    BANK##_GET(wavtohId, &entry);                                                             \
    if (entry.codec != WAVTOH_RAW && entry.codec != WAVTOH_ADPCM) return ::wavtoh::Sound{};   \
    return ::wavtoh::Sound{nullptr, [](uint32_t at) -> uint8_t { return BANK##_BYTE(at); },   \
                           entry.offset, entry.length, entry.rate,                            \
                           static_cast<uint8_t>(entry.codec == WAVTOH_ADPCM), entry.start_pred, \
                           entry.start_index};                                                \
  }(id))

#endif

// The player behind wavtoh.h: the C players' output and sample clock
// (pwm_output.h) and their decoder (adpcm_rules.h), for any sound the
// sketch names, one at a time.
#include "wavtoh.h"

#include <avr/interrupt.h>
#include <avr/pgmspace.h>

#include "adpcm_rules.h"

namespace {

// What the sketch had in the timers' registers before the first sound:
// given back when the sound ends, so that millis() and delay() go on.
struct TimerSettings {
  uint8_t pwmControlA, pwmControlB, pwmInterrupts;
  uint8_t clockControlA, clockControlB, clockInterrupts;
  uint16_t clockCompare;
};

TimerSettings saved;
wavtoh::Sound playing;
AdpcmState decoder;
// The sample the next interrupt puts out, made one interrupt ahead so that
// every interrupt writes at the same cycle after it starts.
volatile uint8_t nextSample = REST;
volatile uint32_t position;
volatile bool busy = false;

void take_timers() { saved = {TCCR0A, TCCR0B, TIMSK0, TCCR1A, TCCR1B, TIMSK1, OCR1A}; }

// Also stops the sample clock: its interrupt is in the restored mask only
// if the sketch had it on. The flags the timers raised meanwhile are
// cleared first: a pending overflow would make micros() count an overflow
// that its interrupt counts again, and delay() end at once.
void give_timers_back() {
  TCCR0B = saved.pwmControlB;
  TCCR0A = saved.pwmControlA;
  TIFR0 = _BV(TOV0) | _BV(OCF0A) | _BV(OCF0B);  // writing 1 clears a flag
  TIMSK0 = saved.pwmInterrupts;
  TCCR1B = 0;
  TIFR1 = _BV(ICF1) | _BV(OCF1B) | _BV(OCF1A) | _BV(TOV1);
  TIMSK1 = saved.clockInterrupts;
  TCNT1 = 0;
  OCR1A = saved.clockCompare;
  TCCR1A = saved.clockControlA;
  TCCR1B = saved.clockControlB;
}

uint8_t byte_at(uint32_t i) {
  if (playing.data != nullptr) return pgm_read_byte(playing.data + static_cast<uint16_t>(i));
  return playing.read(playing.offset + i);
}

// Sample j of the sound playing; for ADPCM, samples come in order.
uint8_t sample_at(uint32_t j) {
  if (!playing.adpcm) return byte_at(j);
  const uint8_t byte = byte_at(j >> 1);
  const uint8_t code =
      (j & 1u) ? static_cast<uint8_t>(byte & 0x0Fu) : static_cast<uint8_t>(byte >> 4);
  return adpcm_decode_code(&decoder, code);
}

}  // namespace

ISR(TIMER1_COMPA_vect) {
  PWM_DUTY = nextSample;
  if (position < playing.length) {
    nextSample = sample_at(position);
    ++position;
  } else if (position == playing.length) {
    nextSample = REST;  // written once more, then the timers go back
    ++position;
  } else {
    give_timers_back();
    busy = false;
  }
}

namespace wavtoh {

bool start(const Sound& sound) {
  const bool read = sound.data == nullptr;
  if (sound.length == 0 || (read && sound.read == nullptr) || !clockWithin(sound.rate) ||
      !interruptFits(sound.rate, read) || (sound.adpcm && sound.startIndex > ADPCM_LAST_INDEX)) {
    return false;
  }
  const uint8_t interruptsWere = SREG;
  cli();
  if (busy) {
    stop_sample_clock();
  } else {
    take_timers();
  }
  playing = sound;
  decoder.pred = sound.startPred;
  decoder.index = static_cast<int8_t>(sound.startIndex);
  decoder.step = kStepTable[sound.startIndex];
  position = 1;
  nextSample = sample_at(0);
  start_pwm_output();
  TIMSK0 = 0;  // the core's millis() tick would delay samples
  start_sample_clock_at(sound.rate);
  busy = true;
  SREG = interruptsWere;
  return true;
}

bool play(const Sound& sound) {
  if (!start(sound)) return false;
  while (busy) {
  }
  return true;
}

bool isPlaying() { return busy; }

void stop() {
  const uint8_t interruptsWere = SREG;
  cli();
  if (busy) {
    give_timers_back();
    busy = false;
  }
  SREG = interruptsWere;
}

}  // namespace wavtoh

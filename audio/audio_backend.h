#pragma once

// The decoder and the resampler the front end is built with; the build
// chooses (CMake's WAVTOH_OWN_AUDIO, on for Windows). Either pair has the same
// interface and the same guarantees, so the passes name only these two types.
#ifdef WAVTOH_OWN_AUDIO
// The project's own: PCM and float WAV, and a windowed-sinc resampler. For
// platforms without the two libraries.
#include "audio/sinc_resampler.h"
#include "audio/wav_reader.h"
using AudioDecoder = WavReader;
using AudioResampler = SincResampler;
#else
// libsndfile, which reads every sound format it knows, and libsoxr.
#include "audio/resampler.h"
#include "audio/sound_decoder.h"
using AudioDecoder = SoundDecoder;
using AudioResampler = Resampler;
#endif

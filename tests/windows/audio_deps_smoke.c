/* Opens each sound named on the command line with libsndfile, reads all its
 * frames, resamples them to 8 kHz with libsoxr and prints one line a file:
 *
 *   NAME frames=F read=R channels=C rate=S format=0xXXXXXX hash=H rms=X out=O outrms=Y
 *
 * frames is what the header announces, read what came out, hash an FNV-1a
 * hash of the decoded float samples' bits, out the frames libsoxr made.
 * Built from this one source against Linux's libraries and against the
 * Windows DLLs, so the two builds' lines can be compared. */
#include <sndfile.h>
#include <soxr.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { chunk_frames = 4096, out_rate = 8000 };

struct tally {
  uint64_t hash;
  double squares;
  long long samples;
};

static void add_samples(struct tally *t, const float *s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t bits;
    memcpy(&bits, &s[i], sizeof bits);
    for (int b = 0; b < 4; ++b) {
      t->hash = (t->hash ^ ((bits >> (8 * b)) & 0xffu)) * 0x100000001b3u;
    }
    t->squares += (double)s[i] * s[i];
  }
  t->samples += (long long)n;
}

static double rms(const struct tally *t) {
  return t->samples > 0 ? sqrt(t->squares / (double)t->samples) : 0.0;
}

static int report(const char *path) {
  SF_INFO info;
  memset(&info, 0, sizeof info);
  SNDFILE *file = sf_open(path, SFM_READ, &info);
  if (file == NULL) {
    fprintf(stderr, "%s: %s\n", path, sf_strerror(NULL));
    return 1;
  }
  soxr_error_t error = NULL;
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_t resampler =
      soxr_create(info.samplerate, out_rate, (unsigned)info.channels, &error, &io, &quality, NULL);
  size_t channels = (size_t)info.channels;
  /* The output never has more frames than the input: all rates here are above 8 kHz. */
  float *in = malloc(chunk_frames * channels * sizeof *in);
  float *out = malloc(chunk_frames * channels * sizeof *out);
  if (resampler == NULL || in == NULL || out == NULL) {
    fprintf(stderr, "%s: %s\n", path, error != NULL ? error : "out of memory");
    sf_close(file);
    free(in);
    free(out);
    return 1;
  }
  struct tally decoded = {0xcbf29ce484222325u, 0.0, 0};
  struct tally resampled = {0xcbf29ce484222325u, 0.0, 0};
  long long read = 0;
  sf_count_t got;
  while ((got = sf_readf_float(file, in, chunk_frames)) > 0) {
    read += got;
    add_samples(&decoded, in, (size_t)got * channels);
    size_t done = 0;
    while (done < (size_t)got) {
      size_t used = 0;
      size_t made = 0;
      error = soxr_process(resampler, in + done * channels, (size_t)got - done, &used, out,
                           chunk_frames, &made);
      if (error != NULL) break;
      done += used;
      add_samples(&resampled, out, made * channels);
    }
    if (error != NULL) break;
  }
  for (size_t made = 1; error == NULL && made > 0;) {
    error = soxr_process(resampler, NULL, 0, NULL, out, chunk_frames, &made);
    add_samples(&resampled, out, made * channels);
  }
  int status = 0;
  if (error != NULL) {
    fprintf(stderr, "%s: %s\n", path, error);
    status = 1;
  } else {
    const char *name = path;
    for (const char *p = path; *p != '\0'; ++p) {
      if (*p == '/' || *p == '\\') name = p + 1;
    }
    printf("%s frames=%lld read=%lld channels=%d rate=%d format=0x%06x hash=%016llx rms=%.6f "
           "out=%lld outrms=%.6f\n",
           name, (long long)info.frames, read, info.channels, info.samplerate,
           (unsigned)info.format, (unsigned long long)decoded.hash, rms(&decoded),
           resampled.samples / (long long)channels, rms(&resampled));
  }
  soxr_delete(resampler);
  sf_close(file);
  free(in);
  free(out);
  return status;
}

int main(int argc, char **argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    status |= report(argv[i]);
  }
  return status;
}

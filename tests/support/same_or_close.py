#!/usr/bin/env python3
"""Whether two outputs of wavtoh, one from each of two builds (Linux and
Windows, native and WebAssembly), agree: the same bytes, or, where the two
C libraries' floating point rounds a sample apart, samples at most 1 LSB
apart on at most 0.1 % of them and nothing else different.

    same_or_close.py FILE OTHER_FILE

A .wav is compared by its samples (a preview: 8-bit mono); a header by the
values of its array, the text around them equal; an ADPCM header's values
are codes, where a sample apart may change a few by more, so only their
count is bounded (its preview bounds the samples). Prints "byte for byte",
"N of M samples 1 LSB apart" or "N of M ADPCM codes differ" and exits 0;
otherwise prints what differs and exits 1."""
import re
import sys
import wave

if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
    print(__doc__)
    sys.exit(0 if len(sys.argv) == 2 else 2)
paths = sys.argv[1:3]
raw = [open(p, "rb").read() for p in paths]
if raw[0] == raw[1]:
    print("byte for byte")
    sys.exit(0)

value = re.compile(rb"0x[0-9A-Fa-f]{2}")
if all(p.endswith(".wav") for p in paths):
    samples = [wave.open(p).readframes(1 << 31) for p in paths]
else:
    texts = [value.sub(b"0x", r) for r in raw]
    if texts[0] != texts[1]:
        print("the text around the array differs")
        sys.exit(1)
    samples = [[int(v, 16) for v in value.findall(r)] for r in raw]
a, b = samples
if len(a) != len(b):
    print(f"lengths differ: {len(a)} and {len(b)} samples")
    sys.exit(1)
apart = [abs(x - y) for x, y in zip(a, b) if x != y]
if not apart:
    print("the same samples in files that differ")
    sys.exit(1)
codes = not paths[0].endswith(".wav") and (b"_CODEC_ADPCM" in raw[0] or b"WAVTOH_ADPCM, " in raw[0])
if len(apart) * 1000 > len(a) or (max(apart) > 1 and not codes):
    print(f"{len(apart)} of {len(a)} {'codes' if codes else 'samples'} differ, by up to {max(apart)}")
    sys.exit(1)
print(f"{len(apart)} of {len(a)} ADPCM codes differ" if codes else f"{len(apart)} of {len(a)} samples 1 LSB apart")

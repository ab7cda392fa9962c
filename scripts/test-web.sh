#!/usr/bin/env bash
# Builds the converter's page (the web preset: WebAssembly with Debian's
# emscripten, the audio libraries from scripts/build-audio-deps.sh wasm,
# built once, then cached) and tests it against the native wavtoh of the
# GCC build (scripts/test.sh builds it first):
#  1. the site weighs under 2 MiB;
#  2. the WebAssembly converter under Node gives the same files, lines and
#     status as the native one on a table of sounds and options;
#  3. the page in headless Chromium: sounds dropped, options changed, each
#     download the native program's bytes, a bad file refused, offline use.
#
#   scripts/test-web.sh [WAVTOH]     (default: build/ci-gcc/wavtoh)
. "$(dirname "$0")/help.sh" "$@"
set -euo pipefail
cd "$(dirname "$0")/.."
wavtoh=$(readlink -f "${1:-build/ci-gcc/wavtoh}")
[ -x "$wavtoh" ] || { echo "no native wavtoh at $wavtoh: build the ci-gcc preset first" >&2; exit 1; }

cmake --preset web
cmake --build --preset web
site=build/web/site

bytes=$(find "$site" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
limit=$((2 * 1024 * 1024))
echo "site: $bytes bytes in $(find "$site" -type f | wc -l) files ($(stat -c %s "$site/wavtoh.wasm") of them wavtoh.wasm)"
if [ "$bytes" -ge "$limit" ]; then
  echo "FAIL: the site weighs $bytes bytes, more than 2 MiB" >&2
  exit 1
fi

echo "== the WebAssembly converter against the native one"
node tests/web/same_bytes.mjs "$site" "$wavtoh"

echo "== the page in headless Chromium"
python3 tests/web/page_test.py "$site" "$wavtoh" build/web/page.png

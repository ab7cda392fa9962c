#!/usr/bin/env bash
# Runs the Windows wavtoh under Wine on files and folders whose names the
# system's ANSI code page cannot spell, and checks it against the Linux build
# on the same WAV inputs: the same files with the same names and bytes (the
# headers, the names echoed in them, the previews), the same lines on
# standard output and standard error. Wine takes its ANSI code page from the
# Unix locale: with LC_ALL=C.UTF-8 it is 1252, which spells none of the
# names (the script shows it first); with zh_CN.UTF-8 (compiled here with
# localedef, LOCPATH) it is 936, Chinese Windows', which spells the Chinese
# ones but none of the others, and where a UTF-8 name read by the code
# page's double-byte rule would lose a '/'. Then the names on a console (a
# terminal under script(1), which Wine shows as one), and the prompt under
# code page 936, where typed GBK bytes still name the files as before.
#
#   tests/windows/unicode-names.sh [WAVTOH_EXE [WAVTOH]]
#
# WAVTOH_EXE defaults to build/windows/wavtoh.exe, WAVTOH (the Linux build)
# to build/ci-gcc/wavtoh. Needs wine, sox, script, iconv, localedef (with
# Debian's locales) and x86_64-w64-mingw32-gcc. Wine uses $WINEPREFIX
# (default ~/.wine).
. "$(dirname "$0")/../../scripts/help.sh" "$@"
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "${1:-$here/../../build/windows/wavtoh.exe}")
linux=$(realpath "${2:-$here/../../build/ci-gcc/wavtoh}")
export LC_ALL=C.UTF-8 WINEDEBUG=-all
unset DISPLAY

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sounds=(门铃 Ŝablono bell🔔)
folder=输出🔔
temporary=临时Ŝ🔔
# In UTF-8 录 is E5 BD 95: read by code page 936's rule, 95 would take the '/' after it.
subfolder=录

# Code page 936 needs a Unix locale of that language; Wine also needs one
# that is installed to spell the Unix names.
localedef -i zh_CN -f UTF-8 "$work/zh_CN.UTF-8" 2> /dev/null ||
  [ -f "$work/zh_CN.UTF-8/LC_CTYPE" ] || { echo "localedef cannot make zh_CN.UTF-8" >&2; exit 2; }
chinese=(env LOCPATH="$work" LC_ALL=zh_CN.UTF-8)

# The code pages: Wine must run with each, and 1252 must spell none of the
# names, or the test proves nothing.
x86_64-w64-mingw32-gcc -municode -o "$work/acp.exe" "$here/ansi_code_page.c"
names=("${sounds[@]/%/.wav}" "$folder" "$temporary")
for codePage in 1252 936; do
  wine=(wine)
  [ $codePage = 1252 ] || wine=("${chinese[@]}" wine)
  mapfile -t spelled < <("${wine[@]}" "$work/acp.exe" "${names[@]}" < /dev/null | tr -d '\r')
  if [ "${spelled[0]}" != $codePage ]; then
    echo "FAIL: Wine runs with code page ${spelled[0]}, not $codePage" >&2
    exit 1
  fi
  unspelled=()
  for k in "${!names[@]}"; do
    [ "${spelled[$((k + 1))]}" = 1 ] || unspelled+=("${names[$k]}")
  done
  echo "Code page $codePage cannot spell ${unspelled[*]}"
  if [ $codePage = 1252 ] && [ ${#unspelled[@]} != ${#names[@]} ]; then
    echo "FAIL: code page 1252 spells some of ${names[*]}: the test would prove nothing" >&2
    exit 1
  fi
done

# A sound of its own length for each name, at the output rate: the same
# samples whatever decodes them.
length=0.1
for name in "${sounds[@]}"; do
  sox -D -n -r 8000 -c 1 -b 16 "$work/$name.wav" synth "$length" sine 440 gain -3
  length=$(awk -v l="$length" 'BEGIN { print l + 0.05 }')
done

# Where the outputs go, the same for both builds; the runs start in a
# folder holding the sounds and an empty folder $folder.
fresh() {
  rm -rf "$1"
  mkdir -p "$1/$folder" "$1/$subfolder"
  for name in "${sounds[@]}"; do cp "$work/$name.wav" "$1/"; done
  cp "$work/门铃.wav" "$1/$subfolder/"
}

# label | wavtoh's arguments | 'tmp' to run with TMP (TMPDIR) in $temporary
cases=(
  "a Chinese name|门铃.wav|"
  "a name in a folder|$subfolder/门铃.wav bell🔔.wav|"
  "a Latin name outside code page 1252|Ŝablono.wav|"
  "an emoji|bell🔔.wav|"
  "several into a folder|-o $folder --preview $folder 门铃.wav Ŝablono.wav bell🔔.wav|"
  "named outputs in a folder|-o $folder/Ŝ门铃🔔.h --preview $folder/预览🔔.wav Ŝablono.wav|"
  "a bank|--bank 声音🔔.h --preview $folder 门铃.wav bell🔔.wav|"
  "the name in a UTF-8 comment|--text utf-8 bell🔔.wav 门铃.wav|"
  "the temporary folder|门铃.wav bell🔔.wav|tmp"
)
mkdir "$work/$temporary"
wtemp=$(winepath -w "$work/$temporary")
wexe=$(winepath -w "$exe")
failed=0
for codePage in 1252 936; do
  wine=(wine)
  [ $codePage = 1252 ] || wine=("${chinese[@]}" wine)
  for c in "${cases[@]}"; do
    IFS='|' read -r label arguments tmp <<< "$c"
    read -ra args <<< "$arguments"
    fresh "$work/linux"
    fresh "$work/windows"
    problems=()
    linuxStatus=0
    (cd "$work/linux" && TMPDIR=${tmp:+$work/$temporary} "$linux" "${args[@]}" \
      > ../linux.out 2> ../linux.err) || linuxStatus=$?
    windowsStatus=0
    if [ -n "$tmp" ]; then
      # Wine sets TMP and TEMP from its registry: cmd sets them for the run.
      (cd "$work/windows" &&
        "${wine[@]}" cmd /c "set TMP=$wtemp&& set TEMP=$wtemp&& $wexe ${args[*]}" \
          < /dev/null > ../windows.out 2> ../windows.err) || windowsStatus=$?
    else
      (cd "$work/windows" &&
        "${wine[@]}" "$exe" "${args[@]}" < /dev/null > ../windows.out 2> ../windows.err) ||
        windowsStatus=$?
    fi
    [ "$linuxStatus" = 0 ] || problems+=("the Linux build ended with $linuxStatus")
    [ "$windowsStatus" = 0 ] || problems+=("the Windows build ended with $windowsStatus")
    diff -r "$work/linux" "$work/windows" > "$work/diff.txt" ||
      problems+=("the files differ: $(head -c 600 "$work/diff.txt")")
    # The lines as on Linux, but for the '\' Windows joins a folder and a name with.
    tr '\\' '/' < "$work/windows.out" | cmp -s - "$work/linux.out" ||
      problems+=("standard output: '$(cat "$work/windows.out")', Linux '$(cat "$work/linux.out")'")
    # Standard error is a text stream on Windows: CR LF.
    tr -d '\r' < "$work/windows.err" | tr '\\' '/' | cmp -s - "$work/linux.err" ||
      problems+=("standard error: '$(cat "$work/windows.err")', Linux '$(cat "$work/linux.err")'")
    [ -z "$(ls -A "$work/$temporary")" ] || problems+=("a file was left in $temporary")
    if [ ${#problems[@]} = 0 ]; then
      echo "ok   code page $codePage, $label: wavtoh $arguments"
    else
      failed=1
      for p in "${problems[@]}"; do
        echo "FAIL code page $codePage, $label (wavtoh $arguments): $p"
      done
    fi
  done
done

# On a console the names read as they are spelled, on standard output and
# standard error. Wine's console shows nothing beyond the BMP (an emoji
# comes out as two U+FFFD), so these names keep to it.
fresh "$work/console"
shown=$(cd "$work/console" &&
  script -qec "wine '$exe' 门铃.wav 没有Ŝ.wav Ŝablono.wav < /dev/null" /dev/null || true)
console=ok
for line in "门铃.wav -> wav_门铃.h: " "Ŝablono.wav -> wav_Ŝablono.h: " "wavtoh: 没有Ŝ.wav: "; do
  if ! grep -qF "$line" <<< "$shown"; then
    echo "FAIL console: no '$line' among what it showed:"
    printf '%s\n' "$shown" | head -n 10
    console=failed
  fi
done
[ $console = failed ] && failed=1 || echo "ok   console: the names read correctly"

# The prompt under code page 936: the typed bytes are GBK, the console's, and
# name 门铃乗.wav (乗 is 81 5C, its second byte a '\' in ASCII) as the narrow
# calls read them; what it prints and writes are the Linux build's bytes for
# those bytes typed.
typed=$(printf '门铃乗' | iconv -f UTF-8 -t GBK)
mkdir -p "$work/prompt/linux" "$work/prompt/windows"
cp "$work/门铃.wav" "$work/prompt/linux/$typed.wav"
cp "$work/门铃.wav" "$work/prompt/windows/门铃乗.wav"
(cd "$work/prompt/linux" && printf '%s\n' "$typed" | "$linux" > ../linux.out) || true
(cd "$work/prompt/windows" && printf '%s\n' "$typed" | "${chinese[@]}" wine "$exe" > ../windows.out) ||
  true
if ! cmp -s "$work/prompt/linux.out" "$work/prompt/windows.out" ||
  ! cmp -s "$work/prompt/linux/wav_$typed.h" "$work/prompt/windows/wav_门铃乗.h"; then
  echo "FAIL the prompt under code page 936 did not read 门铃乗.wav and write wav_门铃乗.h as Linux does:"
  ls "$work/prompt/windows"
  failed=1
else
  echo "ok   the prompt under code page 936: GBK typed, 门铃乗.wav read, wav_门铃乗.h written"
fi
exit $failed

#!/usr/bin/env bash
# Builds the audio libraries of wavtoh's command line for another platform
# from Debian's own source packages, into a prefix cached outside the clone,
# and prints the prefix (the only thing written to standard output).
#
#   scripts/build-audio-deps.sh TARGET      TARGET: mingw64 (64-bit Windows DLLs)
#                                                   or wasm (WebAssembly, static)
#
# The libraries: libsndfile with libogg, libvorbis, libFLAC, libopus, libmpg123
# and libmp3lame (libsndfile reads MPEG only when it finds both), and libsoxr.
# For wasm, libsndfile without MPEG and no libmp3lame: wavtoh reads MPEG audio
# through libmpg123 itself, and the page stays smaller.
# Their sources are the versions of the machine's Debian release, fetched by
# apt-get source through a private sources list and state folder under the
# cache (the machine's apt configuration is left alone) and checked by apt and
# dpkg-source against Debian's signed indexes.
#
# The prefix is $WAVTOH_DEPS_CACHE/TARGET-KEY, where KEY hashes the target, the
# package versions, the cross toolchain's versions and the functions of this
# script that build: a second run with the same inputs finds it and returns
# at once. A prefix unused for 14 days is removed by the next build. Debian's source index
# is read again once a day (or when WAVTOH_DEPS_REFRESH=1); without a network,
# the last one read is used.
#
# The prefix holds, for mingw64: the DLLs in bin/ (shared only, so whatever
# links them loads them beside its .exe, where a user may replace them), the
# import libraries in lib/, headers, pkg-config and CMake files, each
# library's licence files and Debian copyright in share/licenses/LIB/, and the
# Debian source packages built, as fetched, in share/sources/. For wasm: static
# libraries (.a, emscripten's objects) in lib/, headers, pkg-config files for
# a build with emscripten's CMake toolchain file and
# PKG_CONFIG_LIBDIR=PREFIX/lib/pkgconfig (pkg-config --static --libs lists
# everything to link), and the same licences and sources in share/.
#
# Environment:
#   WAVTOH_DEPS_CACHE    cache folder (default /var/cache/wavtoh/deps as root,
#                        otherwise ${XDG_CACHE_HOME:-~/.cache}/wavtoh/deps)
#   WAVTOH_DEPS_REFRESH  1: read Debian's source index again now
#   WAVTOH_DEPS_JOBS     parallel make jobs (default 2)
#
# Build needs, installed with apt-get (through sudo when not run as root;
# without sudo they are listed and the run stops): dpkg-dev, xz-utils, bzip2 (fetch and unpack), cmake, make,
# pkgconf, autoconf, automake, libtool (build), and for mingw64
# gcc-mingw-w64-x86-64-posix, g++-mingw-w64-x86-64-posix,
# binutils-mingw-w64-x86-64 and mingw-w64-x86-64-dev, for wasm emscripten.
#
# Adding a target means three functions like mingw64's below: the fetching,
# unpacking, patches, licences and cache stay as they are.
. "$(dirname "$0")/help.sh" "$@"
set -euo pipefail
shopt -s inherit_errexit

script_path=$(readlink -f "${BASH_SOURCE[0]}")

# Source packages in build order (each after those it links); a target may
# build fewer (packages, set by TARGET_vars), but all are kept in the cache.
all_packages=(libogg libvorbis flac opus mpg123 lame libsndfile libsoxr)
packages=("${all_packages[@]}")
# Arguments a target adds, per package, to the configure step (cmake or
# ./configure) after the package's own, through its cmake_launch and
# configure_launch; none for mingw64.
declare -A target_args=()

common_needs=(dpkg-dev xz-utils bzip2 cmake make pkgconf autoconf automake libtool)

say() { printf '%s\n' "$*" >&2; }
die() { say "build-audio-deps: $*"; exit 1; }

usage() {
  say "usage: $0 TARGET    (TARGET: mingw64 or wasm)"
  exit 2
}

# --- targets ----------------------------------------------------------------
# A target is three functions. TARGET_vars sets
#   target_needs      Debian packages its toolchain needs
#   target_toolchain  packages whose versions enter the cache key
#   configure_launch  command prefix for an autotools configure (may be empty)
#   configure_host    arguments naming the host to configure (may be empty)
#   shared            ON for shared libraries, OFF for static ones
# and may set packages and target_args. TARGET_setup sets cmake_launch, the
# command that runs cmake's configure step, once the prefix and the work
# folder are known; TARGET_finish checks and trims what was installed. Other
# functions named TARGET_* enter the cache key too.

mingw64_vars() {
  triple=x86_64-w64-mingw32
  target_needs=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
                binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev)
  target_toolchain=("${target_needs[@]}")
  configure_launch=()
  configure_host=("--host=$triple")
  shared=ON
  # The posix thread model by name, not the machine's alternative, so the
  # result does not depend on which one update-alternatives picked.
  export CC=$triple-gcc-posix CXX=$triple-g++-posix
  # libgcc linked in, so the DLLs need nothing but Windows' own; no
  # fortified string functions (opus asks for them), which need libssp's DLL.
  export LDFLAGS=-static-libgcc CPPFLAGS=-D_FORTIFY_SOURCE=0
}

mingw64_setup() {
  cat > "$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $CC)
set(CMAKE_CXX_COMPILER $CXX)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH "$prefix" /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static-libgcc)
EOF
  cmake_launch=(cmake -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake")
}

mingw64_finish() {
  local dll
  for dll in "$prefix"/bin/*.dll; do
    "$triple"-strip --strip-unneeded "$dll"
  done
  # Every DLL may import only Windows' own and each other: a dependency
  # on libgcc or winpthread would be one more file to ship.
  local imports
  imports=$(for dll in "$prefix"/bin/*.dll; do
              "$triple"-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p'
            done | sort -u)
  local name
  while read -r name; do
    [ -e "$prefix/bin/$name" ] && continue
    case ${name,,} in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ws2_32.dll | shlwapi.dll | ole32.dll) ;;
      *) die "a DLL imports $name, which is neither Windows' own nor built here" ;;
    esac
  done <<< "$imports"
  # libsndfile silently leaves out a codec it does not find.
  local wanted
  wanted=$("$triple"-objdump -p "$prefix/bin/libsndfile-1.dll" | sed -n 's/^\s*DLL Name: //p')
  for name in libogg.dll libvorbis.dll libvorbisenc.dll libFLAC.dll libopus-0.dll \
              libmpg123-0.dll libmp3lame-0.dll; do
    grep -qx "$name" <<< "$wanted" || die "libsndfile-1.dll does not link $name"
  done
}

wasm_vars() {
  target_needs=(emscripten)
  target_toolchain=(emscripten clang-14 llvm-14)
  configure_launch=(wasm_configure)
  # Older config.sub files (opus 1.3.1) do not know emscripten as a system.
  configure_host=(--host=wasm32)
  shared=OFF
  packages=(libogg libvorbis flac opus mpg123 libsndfile libsoxr)
  # No assembly or run-time CPU detection: none of it is for wasm. libsoxr
  # alone keeps its SIMD engine, its SSE written as WebAssembly's SIMD: the
  # engine the x86-64 build runs, so the two resample to the same bits.
  target_args=(
    [opus]="--disable-asm --disable-intrinsics --disable-rtcd"
    [mpg123]="--with-cpu=generic_fpu"
    [libsndfile]="-DENABLE_MPEG=OFF"
    [libsoxr]="-DWITH_CR32=OFF -DWITH_CR32S=ON -DWITH_CR64S=OFF -DSIMD32_C_FLAGS=-msse -DCMAKE_C_FLAGS=-msimd128"
  )
  # Debian's emcc finds its JavaScript helpers only here.
  export NODE_PATH=/usr/share/nodejs
  # Small rather than fast: the libraries are downloaded with the page.
  export CFLAGS=-Os
}

wasm_setup() {
  # The prefix as a root path too: emscripten's file searches only its
  # sysroot, and libsndfile must find the codecs built here. Configure
  # checks run their programs under Node, whose fetch cannot load a .wasm
  # beside the .js, hence one file.
  cat > "$work/toolchain.cmake" <<EOF
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
list(APPEND CMAKE_FIND_ROOT_PATH "$prefix")
set(CMAKE_EXE_LINKER_FLAGS_INIT -sSINGLE_FILE=1)
EOF
  cmake_launch=(wasm_cmake -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake")
}

# The configure step of each package, with wasm's arguments and changes;
# $pkg is build_all's package being built.
wasm_cmake() {
  local extra
  read -ra extra <<< "${target_args[$pkg]:-}"
  wasm_patch
  cmake "$@" -DCMAKE_BUILD_TYPE=MinSizeRel "${extra[@]}"
}

wasm_configure() {
  local extra
  read -ra extra <<< "${target_args[$pkg]:-}"
  wasm_patch
  emconfigure "$@" "${extra[@]}"
}

# wasm traps on a call through a function pointer whose type differs from
# the function's; libsoxr's engine tables make such calls (no matter on x86).
wasm_patch() {
  case $pkg in
    libsoxr)
      patch -d "$work/src/$pkg" -p1 --forward --no-backup-if-mismatch <<'EOF'
--- a/src/fft4g32.c
+++ b/src/fft4g32.c
@@ -9,11 +9,12 @@
 
 #if WITH_CR32
 #include "rdft_t.h"
-static void * null(void) {return 0;}
-static void forward (int length, void * setup, double * H) {lsx_safe_rdft_f(length,  1, H); (void)setup;}
-static void backward(int length, void * setup, double * H) {lsx_safe_rdft_f(length, -1, H); (void)setup;}
+static void * null(int length) {(void)length; return 0;}
+static void forward (int length, void * setup, double * H, void * scratch) {lsx_safe_rdft_f(length,  1, H); (void)setup; (void)scratch;}
+static void backward(int length, void * setup, double * H, void * scratch) {lsx_safe_rdft_f(length, -1, H); (void)setup; (void)scratch;}
 static int multiplier(void) {return 2;}
-static void nothing(void) {}
+static void nothing(void * setup) {(void)setup;}
+static void reorder(int length, void * setup, void * H, void * scratch) {(void)length; (void)setup; (void)H; (void)scratch;}
 static int flags(void) {return 0;}
 
 fn_t _soxr_rdft32_cb[] = {
@@ -27,7 +28,7 @@
   (fn_t)_soxr_ordered_convolve_f,
   (fn_t)_soxr_ordered_partial_convolve_f,
   (fn_t)multiplier,
-  (fn_t)nothing,
+  (fn_t)reorder,
   (fn_t)malloc,
   (fn_t)calloc,
   (fn_t)free,
--- a/src/fft4g64.c
+++ b/src/fft4g64.c
@@ -7,10 +7,11 @@
 #include "soxr-config.h"
 
 #if WITH_CR64
-static void * null(void) {return 0;}
-static void nothing(void) {}
-static void forward (int length, void * setup, double * H) {lsx_safe_rdft(length,  1, H); (void)setup;}
-static void backward(int length, void * setup, double * H) {lsx_safe_rdft(length, -1, H); (void)setup;}
+static void * null(int length) {(void)length; return 0;}
+static void nothing(void * setup) {(void)setup;}
+static void reorder(int length, void * setup, void * H, void * scratch) {(void)length; (void)setup; (void)H; (void)scratch;}
+static void forward (int length, void * setup, double * H, void * scratch) {lsx_safe_rdft(length,  1, H); (void)setup; (void)scratch;}
+static void backward(int length, void * setup, double * H, void * scratch) {lsx_safe_rdft(length, -1, H); (void)setup; (void)scratch;}
 static int multiplier(void) {return 2;}
 static int flags(void) {return 0;}
 
@@ -26,7 +27,7 @@
   (fn_t)_soxr_ordered_convolve,
   (fn_t)_soxr_ordered_partial_convolve,
   (fn_t)multiplier,
-  (fn_t)nothing,
+  (fn_t)reorder,
   (fn_t)malloc,
   (fn_t)calloc,
   (fn_t)free,
--- a/src/vr32.c
+++ b/src/vr32.c
@@ -636,10 +636,12 @@
   return "vr32";
 }
 
+static void vr_process_cb(rate_t * p, size_t olen) {vr_process(p, (int)olen);}
+
 typedef void (* fn_t)(void);
 fn_t _soxr_vr32_cb[] = {
   (fn_t)vr_input,
-  (fn_t)vr_process,
+  (fn_t)vr_process_cb,
   (fn_t)vr_output,
   (fn_t)vr_flush,
   (fn_t)vr_close,
EOF
      # Its SSE code, which the x86-64 build runs, for wasm too: emscripten
      # writes SSE as WebAssembly's SIMD, so both resample to the same bits.
      # (Each edit matches only the unedited line: a second run changes nothing.)
      local src=$work/src/$pkg/src
      sed -i 's/^#if defined __x86_64__ || defined _M_X64/#if defined __EMSCRIPTEN__ || defined __x86_64__ || defined _M_X64/' \
        "$src/cr-core.c" "$src/dev32s.h"
      sed -i 's/^#elif !defined(PFFFT_SIMD_DISABLE) \&\& (defined(__x86_64__)/#elif !defined(PFFFT_SIMD_DISABLE) \&\& (defined(__EMSCRIPTEN__) || defined(__x86_64__)/' \
        "$src/pffft.c"
      ;;
  esac
}

wasm_finish() {
  # libsndfile silently leaves out a codec it does not find.
  local lib=$prefix/lib/libsndfile.a undefined symbol
  undefined=$(emnm --undefined-only "$lib" 2> /dev/null | awk '$1 == "U" { print $2 }' | sort -u)
  for symbol in FLAC__stream_decoder_new ogg_sync_init vorbis_synthesis_init \
                vorbis_encode_init_vbr opus_multistream_decoder_create; do
    grep -qx "$symbol" <<< "$undefined" || die "libsndfile.a does not use $symbol (a codec left out)"
  done
  local pc
  for pc in sndfile soxr libmpg123; do
    PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH='' pkg-config --static --libs "$pc" > /dev/null ||
      die "pkg-config --static --libs $pc fails in $prefix"
  done
  {
    echo "Changed for wasm: src/fft4g32.c, src/fft4g64.c and src/vr32.c give the functions in their tables the types they are called through;"
    echo "src/cr-core.c, src/dev32s.h and src/pffft.c take their x86 SSE code for emscripten too."
  } >> "$prefix/share/licenses/libsoxr/SOURCE"
}

# --- Debian's sources -------------------------------------------------------

# The machine's Debian entries for its release, as deb-src lines: the same
# mirrors, suites, components and keys.
debian_source_lines() {
  local codename=$1 f
  {
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      awk '/^[[:space:]]*deb(-src)?[[:space:]]/ {
             sub(/^[[:space:]]*deb(-src)?[[:space:]]+/, "")
             opts = ""
             if ($0 ~ /^\[/) { opts = substr($0, 1, index($0, "]")); sub(/^\[[^]]*\][[:space:]]*/, "") }
             line = "deb-src"
             if (opts != "") line = line " " opts
             print line, $0
           }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      # deb822 stanzas; continuation lines (an embedded key) are skipped.
      awk 'function flush(  n, m, u, s, i, j, uri, suite, line) {
             if (types ~ /(^|[[:space:]])deb([[:space:]]|$)/ && tolower(enabled) != "no") {
               n = split(uris, uri, /[[:space:]]+/); m = split(suites, suite, /[[:space:]]+/)
               for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) {
                 if (uri[i] == "" || suite[j] == "") continue
                 line = "deb-src"
                 if (signedby != "" && signedby !~ /[[:space:]]/) line = line " [signed-by=" signedby "]"
                 print line, uri[i], suite[j], comps
               }
             }
             types = uris = suites = comps = signedby = enabled = ""
           }
           /^[[:space:]]*#/ { next }
           /^[[:space:]]*$/ { flush(); next }
           /^[[:space:]]/ { next }
           { key = tolower(substr($0, 1, index($0, ":") - 1)); val = substr($0, index($0, ":") + 1)
             gsub(/^[[:space:]]+|[[:space:]]+$/, "", val)
             if (key == "types") types = val; else if (key == "uris") uris = val
             else if (key == "suites") suites = val; else if (key == "components") comps = val
             else if (key == "signed-by") signedby = val; else if (key == "enabled") enabled = val }
           END { flush() }' "$f"
    done
  } | awk -v c="$codename" '{
        # the suite is the first field after the options and the URI
        i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        suite = $(i + 1)
        if (suite == c || index(suite, c "-") == 1) print
      }' | sort -u
}

apt_private() {
  "$@" -o Dir::Etc::SourceList="$apt_dir/sources.list" \
       -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
       -o Dir::State::Lists="$apt_dir/lists" \
       -o Dir::Cache="$apt_dir/cache"
}

prepare_index() {
  local codename
  # shellcheck disable=SC1091 # the machine's own file
  codename=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || die "/etc/os-release names no Debian release (VERSION_CODENAME)"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local lines
  lines=$(debian_source_lines "$codename")
  [ -n "$lines" ] || die "no entry for $codename in /etc/apt/sources.list(.d) to take the mirror from"
  if [ ! -f "$apt_dir/sources.list" ] || [ "$lines" != "$(cat "$apt_dir/sources.list")" ]; then
    printf '%s\n' "$lines" > "$apt_dir/sources.list"
    rm -f "$apt_dir/index-read"
  fi
  # apt sets the lists' times to the archive's, hence a stamp of our own.
  if [ "${WAVTOH_DEPS_REFRESH:-0}" = 1 ] || [ ! -f "$apt_dir/index-read" ] ||
     [ -n "$(find "$apt_dir/index-read" -mmin +1440)" ]; then
    say "reading Debian's source index ($codename)"
    if apt_private apt-get -q update > "$apt_dir/update.log" 2>&1; then
      touch "$apt_dir/index-read"
    elif [ -f "$apt_dir/index-read" ]; then
      say "could not read Debian's source index (see $apt_dir/update.log); using the one from $(date -r "$apt_dir/index-read" '+%F %R')"
    else
      cat "$apt_dir/update.log" >&2
      die "could not read Debian's source index"
    fi
  fi
}

# Sets versions[pkg] to the newest version of each source package, kept in
# a file until the index is read again (apt-cache takes most of a warm run).
declare -A versions
read_versions() {
  local known="$apt_dir/versions" pkg ver
  if [ "$known" -nt "$apt_dir/index-read" ]; then
    while read -r pkg ver; do versions[$pkg]=$ver; done < "$known"
    for pkg in "${all_packages[@]}"; do
      [ -n "${versions[$pkg]:-}" ] || break
    done
    [ -n "${versions[$pkg]:-}" ] && return
  fi
  versions=()
  while read -r pkg ver; do
    if [ -z "${versions[$pkg]:-}" ] || dpkg --compare-versions "$ver" gt "${versions[$pkg]}"; then
      versions[$pkg]=$ver
    fi
  done < <(apt_private apt-cache showsrc --only-source "${all_packages[@]}" 2> /dev/null |
             awk '/^Package:/ { p = $2 } /^Version:/ { print p, $2 }')
  for pkg in "${all_packages[@]}"; do
    [ -n "${versions[$pkg]:-}" ] || die "Debian's source index has no $pkg"
    echo "$pkg ${versions[$pkg]}"
  done > "$known"
}

# The .dsc and its files, fetched once per version into the cache.
fetch_source() {
  local pkg=$1 ver=${versions[$1]}
  local dir="$cache/sources/${pkg}_$ver"
  [ -f "$dir/.complete" ] && return
  rm -rf "$dir" "$dir.part"
  mkdir -p "$dir.part"
  # A version may be in several suites, and a mirror may lack one of its
  # files in one of them: try the default, then each suite by name.
  local suites suite ok=0
  suites=$(awk '{ i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ } print $(i + 1) }' \
             "$apt_dir/sources.list" | sort -u)
  for suite in "" $suites; do
    rm -f "$dir.part"/*
    local wanted="$pkg=$ver"
    [ -n "$suite" ] && wanted="$pkg/$suite"
    if (cd "$dir.part" && apt_private apt-get -q source --download-only "${sandbox[@]}" "$wanted") \
         >> "$work/logs/fetch.log" 2>&1 &&
       [ -f "$dir.part/${pkg}_${ver#*:}.dsc" ]; then
      ok=1
      break
    fi
  done
  [ $ok = 1 ] || { tail -n 20 "$work/logs/fetch.log" >&2; die "could not fetch $pkg $ver"; }
  touch "$dir.part/.complete"
  mv "$dir.part" "$dir"
}

# Unpacks with Debian's patches applied, then ours; the folder is printed.
unpack_source() {
  local pkg=$1 ver=${versions[$1]}
  local dsc="$cache/sources/${pkg}_$ver/${pkg}_${ver#*:}.dsc"
  (cd "$work/src" && dpkg-source -x "$dsc" "$pkg") >> "$work/logs/$pkg.log" 2>&1 ||
    { tail -n 20 "$work/logs/$pkg.log" >&2; die "could not unpack $pkg"; }
  patch_source "$pkg" "$work/src/$pkg"
  printf '%s\n' "$work/src/$pkg"
}

# Changes our builds need, whatever the target.
patch_source() {
  local pkg=$1 dir=$2
  case $pkg in
    lame)
      # The export list names lame_init_old, which the library no longer has.
      sed -i '/^lame_init_old$/d' "$dir/include/libmp3lame.sym" ;;
    libogg | libvorbis)
      # The LIBRARY line of their Windows export lists names a DLL other than
      # the one built (ogg.dll for libogg.dll), or none, which GNU ld refuses.
      sed -i '/^LIBRARY\b/d' "$dir"/win32/*.def ;;
    libsoxr)
      # Its pkg-config file, which it leaves out on Windows, is how wavtoh
      # finds it.
      sed -i 's/^elseif (NOT WIN32)$/else ()/' "$dir/src/CMakeLists.txt" ;;
  esac
  # Debian's patches may change configure.ac or Makefile.am; then the
  # generated files are stale, as in Debian's own build (dh_autoreconf).
  if [ -f "$dir/configure" ] &&
     [ -n "$(find "$dir" \( -name configure.ac -o -name configure.in -o -name Makefile.am \) -newer "$dir/configure" -print -quit)" ]; then
    (cd "$dir" && autoreconf -fi) >> "$work/logs/$pkg.log" 2>&1 ||
      { tail -n 20 "$work/logs/$pkg.log" >&2; die "autoreconf failed for $pkg"; }
  fi
}

install_licences() {
  local pkg=$1 dir=$2 ver=${versions[$1]}
  local to="$prefix/share/licenses/$pkg"
  mkdir -p "$to"
  find "$dir" -maxdepth 1 -type f \( -name 'COPYING*' -o -name 'LICENSE*' -o -name 'LICENCE*' \) \
    -exec cp {} "$to"/ \;
  cp "$dir/debian/copyright" "$to/debian-copyright"
  {
    echo "Built from Debian's source package $pkg $ver (in share/sources/${pkg}_$ver/),"
    echo "with Debian's patches, by wavtoh's scripts/build-audio-deps.sh ($target)."
    case $pkg in
      lame) echo "Changed: lame_init_old dropped from include/libmp3lame.sym (the library lacks it)." ;;
      libogg | libvorbis) echo "Changed: the LIBRARY line dropped from win32/*.def (the DLL keeps its own name)." ;;
      libsoxr) echo "Changed: src/CMakeLists.txt installs soxr.pc on Windows too." ;;
    esac
  } > "$to/SOURCE"
  mkdir -p "$prefix/share/sources"
  cp -r "$cache/sources/${pkg}_$ver" "$prefix/share/sources/"
  rm -f "$prefix/share/sources/${pkg}_$ver/.complete"
}

# --- building ---------------------------------------------------------------

run_cmake() {
  local pkg=$1 src=$2
  shift 2
  local build="$work/build/$pkg"
  "${cmake_launch[@]}" -S "$src" -B "$build" -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS="$shared" -DBUILD_TESTING=OFF "$@"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

run_configure() {
  local src=$1
  shift
  local libs=(--enable-shared --disable-static)
  [ "$shared" = ON ] || libs=(--disable-shared --enable-static)
  (cd "$src" && "${configure_launch[@]}" ./configure "${configure_host[@]}" --prefix="$prefix" "${libs[@]}" "$@")
}

build_libogg() {
  run_cmake libogg "$1" -DINSTALL_DOCS=OFF
}

build_libvorbis() {
  run_cmake libvorbis "$1"
}

build_flac() {
  # Stack protector and fortify would need libssp's DLL on MinGW.
  run_cmake flac "$1" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON \
    -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
}

build_opus() {
  # With autotools: the CMake files of the 1.3.1 release lack opus_buildtype.cmake.
  run_configure "$1" --disable-doc --disable-extra-programs --disable-stack-protector
  make -C "$1" -j "$jobs"
  make -C "$1" install
}

build_mpg123() {
  run_configure "$1" --with-audio=dummy --with-default-audio=dummy --disable-modules
  # libmpg123 alone: not the players, libout123 or libsyn123.
  local only=(lib_LTLIBRARIES=src/libmpg123/libmpg123.la bin_PROGRAMS=
              nodist_include_HEADERS=src/libmpg123/mpg123.h pkgconfig_DATA=libmpg123.pc man_MANS=)
  make -C "$1" -j "$jobs" "${only[@]}"
  make -C "$1" install "${only[@]}"
}

build_lame() {
  run_configure "$1" --disable-frontend --disable-gtktest
  make -C "$1" -j "$jobs"
  make -C "$1" install
}

build_libsndfile() {
  run_cmake libsndfile "$1" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_CPACK=OFF \
    -DINSTALL_MANPAGES=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON \
    -DENABLE_COMPATIBLE_LIBSNDFILE_NAME=ON
}

build_libsoxr() {
  # No OpenMP: it would bring libgomp and winpthread DLLs for little gain on
  # one sound at a time. No libsamplerate-like interface: unused.
  run_cmake libsoxr "$1" -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DBUILD_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF
}

build_all() {
  local pkg src start
  mkdir -p "$work/src" "$work/build" "$work/logs"
  for pkg in "${packages[@]}"; do
    fetch_source "$pkg"
  done
  for pkg in "${packages[@]}"; do
    start=$SECONDS
    src=$(unpack_source "$pkg")
    # Only the libraries' own pkg-config files, never the machine's. Run in
    # the background and waited for: a subshell tested by `if` would ignore
    # set -e and go on past a failed step.
    (export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=''
     "build_$pkg" "$src") >> "$work/logs/$pkg.log" 2>&1 &
    if ! wait $!; then
      tail -n 40 "$work/logs/$pkg.log" >&2
      die "building $pkg ${versions[$pkg]} failed (log: $work/logs/$pkg.log)"
    fi
    install_licences "$pkg" "$src"
    say "$pkg ${versions[$pkg]}: $((SECONDS - start)) s"
  done
  # Libtool archives, documentation, autoconf macros and the headers of
  # libFLAC++ (not built) are of no use to a user of the prefix.
  find "$prefix/lib" -name '*.la' -delete
  rm -rf "$prefix/doc" "$prefix/share/doc" "$prefix/share/man" "$prefix/share/aclocal" \
    "$prefix/include/FLAC++"
  "${target}_finish"
}

ensure_needs() {
  local missing=() p installed
  installed=$(dpkg-query -W -f='${db:Status-Abbrev}${Package}\n' "$@" 2> /dev/null | sed -n 's/^ii *//p' || true)
  for p in "$@"; do
    grep -qx "$p" <<< "$installed" || missing+=("$p")
  done
  [ ${#missing[@]} = 0 ] && return
  say "installing: ${missing[*]}"
  "$(dirname "$script_path")/apt-install.sh" "${missing[@]}" > /dev/null ||
    die "missing build needs (install them as root): ${missing[*]}"
}

# --- main -------------------------------------------------------------------

[ $# = 1 ] || usage
target=$1
declare -F "${target}_vars" > /dev/null || usage
"${target}_vars"

if [ -n "${WAVTOH_DEPS_CACHE:-}" ]; then
  cache=$WAVTOH_DEPS_CACHE
elif [ "$(id -u)" = 0 ]; then
  cache=/var/cache/wavtoh/deps
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/wavtoh/deps
fi
jobs=${WAVTOH_DEPS_JOBS:-2}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
apt_dir="$cache/apt"
# As root, apt would fetch as _apt, who may not write to our folders.
sandbox=()
[ "$(id -u)" = 0 ] && sandbox=(-o APT::Sandbox::User=root)

ensure_needs "${common_needs[@]}" "${target_needs[@]}"

exec 9> "$cache/.lock"
flock 9
prepare_index
read_versions

key_text=$(
  echo "target $target"
  for pkg in "${packages[@]}"; do echo "source $pkg ${versions[$pkg]}"; done
  dpkg-query -W -f='toolchain ${Package} ${Version}\n' "${target_toolchain[@]}"
  # What shapes the prefix: the functions that unpack, patch, build and
  # install, as bash prints them (comments and layout left out), so a change
  # elsewhere in this script does not cost a rebuild.
  recipe=("${target}_vars" "${target}_setup" "${target}_finish" unpack_source patch_source
          install_licences run_cmake run_configure build_all)
  for pkg in "${packages[@]}"; do recipe+=("build_$pkg"); done
  for f in $(compgen -A function "${target}_"); do
    case $f in "${target}_vars" | "${target}_setup" | "${target}_finish") ;; *) recipe+=("$f") ;; esac
  done
  echo "recipe $(declare -f "${recipe[@]}" | sha256sum | cut -d' ' -f1)"
)
key=$(sha256sum <<< "$key_text" | cut -c1-16)
prefix="$cache/$target-$key"

if [ -f "$prefix/.complete" ]; then
  touch "$prefix/.complete"  # last used now: kept from the pruning below
  printf '%s\n' "$prefix"
  exit 0
fi

say "building the audio libraries for $target into $prefix"
work="$cache/work-$target-$key"
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work/logs"
"${target}_setup"
build_all
printf '%s\n' "$key_text" > "$prefix/share/wavtoh-deps.txt"
touch "$prefix/.complete"
rm -rf "$work"
# Prefixes of other keys go once unused for a fortnight (another checkout
# may still use one: two at once must not rebuild each other's), and work
# folders left by a run that stopped a day ago; so the cache does not grow
# with each new version.
for old in "$cache/$target"-*; do
  [ "$old" != "$prefix" ] && [ -n "$(find "$old/.complete" -mtime +14 2> /dev/null)" ] &&
    rm -rf "$old"
done
find "$cache" -maxdepth 1 -name "work-$target-*" -mmin +1440 -exec rm -rf {} +
for old in "$cache"/sources/*; do
  name=${old##*/}
  [ "${versions[${name%%_*}]:-}" = "${name#*_}" ] || rm -rf "$old"
done
printf '%s\n' "$prefix"

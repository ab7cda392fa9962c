# wavtoh_add_sounds(<target> FILES <sound>... [RATE <hz>] [STYLE flash|avr-gcc|c]
#                   [CODEC <codec>] [OPTIONS <wavtoh option>...] [OUTPUT_DIR <dir>]
#                   [BANK <header>])
#
# Converts each sound (any format wavtoh reads) into wav_<name>.h in
# OUTPUT_DIR (default: a folder in the build tree), puts that folder on the
# target's include path, and makes the target depend on the headers: a
# sound that changes is converted again at the next build, and nothing else.
# <name> is the sound's file name without its extension, as wavtoh names it.
# With BANK sounds.h, every sound goes into that one bank header instead
# (wavtoh --bank), made again when any of them changes.
# WAVTOH_EXECUTABLE names the converter (found on PATH when not set).
function(wavtoh_add_sounds target)
  cmake_parse_arguments(PARSE_ARGV 1 SOUND "" "RATE;STYLE;CODEC;OUTPUT_DIR;BANK" "FILES;OPTIONS")
  if(NOT SOUND_FILES)
    message(FATAL_ERROR "wavtoh_add_sounds(${target}): no FILES given")
  endif()
  if(NOT WAVTOH_EXECUTABLE)
    find_program(WAVTOH_EXECUTABLE wavtoh REQUIRED)
  endif()
  if(NOT SOUND_OUTPUT_DIR)
    set(SOUND_OUTPUT_DIR "${CMAKE_CURRENT_BINARY_DIR}/${target}_sounds")
  endif()
  set(flags -q)
  if(SOUND_RATE)
    list(APPEND flags --rate ${SOUND_RATE})
  endif()
  if(SOUND_STYLE)
    list(APPEND flags --style ${SOUND_STYLE})
  endif()
  if(SOUND_CODEC)
    list(APPEND flags --codec ${SOUND_CODEC})
  endif()
  list(APPEND flags ${SOUND_OPTIONS})

  set(headers)
  if(SOUND_BANK)
    set(header "${SOUND_OUTPUT_DIR}/${SOUND_BANK}")
    set(paths)
    foreach(sound IN LISTS SOUND_FILES)
      get_filename_component(path "${sound}" ABSOLUTE)
      list(APPEND paths "${path}")
    endforeach()
    add_custom_command(
      OUTPUT "${header}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${SOUND_OUTPUT_DIR}"
      COMMAND "${WAVTOH_EXECUTABLE}" ${flags} --bank "${header}" ${paths}
      DEPENDS ${paths} "${WAVTOH_EXECUTABLE}"
      COMMENT "Making the sound bank ${SOUND_BANK}"
      VERBATIM)
    list(APPEND headers "${header}")
  else()
    foreach(sound IN LISTS SOUND_FILES)
      get_filename_component(path "${sound}" ABSOLUTE)
      get_filename_component(name "${sound}" NAME_WLE)
      set(header "${SOUND_OUTPUT_DIR}/wav_${name}.h")
      add_custom_command(
        OUTPUT "${header}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${SOUND_OUTPUT_DIR}"
        COMMAND "${WAVTOH_EXECUTABLE}" ${flags} -o "${header}" "${path}"
        DEPENDS "${path}" "${WAVTOH_EXECUTABLE}"
        COMMENT "Converting ${sound} into wav_${name}.h"
        VERBATIM)
      list(APPEND headers "${header}")
    endforeach()
  endif()
  # Listed as sources, the headers are made before anything of the target
  # compiles.
  target_sources(${target} PRIVATE ${headers})
  target_include_directories(${target} PRIVATE "${SOUND_OUTPUT_DIR}")
endfunction()

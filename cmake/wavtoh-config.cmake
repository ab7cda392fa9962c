# find_package(wavtoh) gives wavtoh_add_sounds() (see WavtohSounds.cmake),
# WAVTOH_EXECUTABLE, the installed converter, and the firmware kit's headers
# (flash_compat.h, pwm_output.h, played_sound.h, adpcm_rules.h): the target
# wavtoh::firmware, which puts them on a target's include path, and
# WAVTOH_INCLUDE_DIRS, the folders that hold them.
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/../adpcm/adpcm_rules.h")
  # This file in the source tree (-Dwavtoh_DIR=<source>/cmake): the kit is
  # in two folders there, and the converter is the one the caller names.
  get_filename_component(_wavtoh_source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  set(WAVTOH_INCLUDE_DIRS "${_wavtoh_source}/examples/firmware" "${_wavtoh_source}/adpcm")
  set(_wavtoh_bindir "")
else()
  # Installed: the places the build wrote beside this file, relative to it.
  include("${CMAKE_CURRENT_LIST_DIR}/wavtoh-paths.cmake")
endif()
if(NOT WAVTOH_EXECUTABLE)
  find_program(WAVTOH_EXECUTABLE wavtoh HINTS ${_wavtoh_bindir})
endif()
if(NOT TARGET wavtoh::firmware)
  add_library(wavtoh::firmware INTERFACE IMPORTED)
  set_target_properties(wavtoh::firmware PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${WAVTOH_INCLUDE_DIRS}")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/WavtohSounds.cmake")
set(wavtoh_FOUND TRUE)

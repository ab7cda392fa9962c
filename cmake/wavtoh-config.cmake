# find_package(wavtoh) gives wavtoh_add_sounds() (see WavtohSounds.cmake) and
# WAVTOH_EXECUTABLE, the installed converter.
get_filename_component(_wavtoh_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT WAVTOH_EXECUTABLE)
  find_program(WAVTOH_EXECUTABLE wavtoh HINTS "${_wavtoh_prefix}/bin")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/WavtohSounds.cmake")
set(wavtoh_FOUND TRUE)

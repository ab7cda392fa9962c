# Installs the DLLs that the .exe files WAVTOH_EXES load, followed from their
# imports (objdump -p, WAVTOH_OBJDUMP) through the imports of each DLL, from
# WAVTOH_DLL_DIR: exactly those, not every DLL there. A DLL not found there
# must be Windows' own, which the cross compiler has an import library of (in
# one of WAVTOH_IMPORT_LIB_DIRS); any other would be missing on the user's
# machine, and stops the install. Run by `cmake --install` and cpack, from
# CMakeLists.txt's install(CODE).
#
# Windows matches DLL names without regard to case (libsndfile asks for
# libflac.dll as libFLAC.dll, or the other way round), so the names are
# compared in lower case here too; CMake's own file(GET_RUNTIME_DEPENDENCIES)
# lower-cases them and then misses libFLAC.dll on a Linux file system.

file(GLOB available "${WAVTOH_DLL_DIR}/*.dll" "${WAVTOH_DLL_DIR}/*.DLL")
foreach(path IN LISTS available)
  get_filename_component(name "${path}" NAME)
  string(TOLOWER "${name}" key)
  set("dll_path_${key}" "${path}")
endforeach()

set(pending ${WAVTOH_EXES})
set(shipped "")
set(seen "")
while(pending)
  list(POP_FRONT pending file)
  execute_process(COMMAND "${WAVTOH_OBJDUMP}" -p "${file}"
    OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${WAVTOH_OBJDUMP} -p ${file} failed")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" name "${import}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" key)
    list(FIND seen "${key}" at)
    if(NOT at EQUAL -1)
      continue()
    endif()
    list(APPEND seen "${key}")
    if(DEFINED "dll_path_${key}")
      list(APPEND shipped "${dll_path_${key}}")
      list(APPEND pending "${dll_path_${key}}")
      continue()
    endif()
    string(REGEX REPLACE "\\.dll$" "" stem "${key}")
    set(windows_own FALSE)
    foreach(dir IN LISTS WAVTOH_IMPORT_LIB_DIRS)
      if(EXISTS "${dir}/lib${stem}.a")
        set(windows_own TRUE)
      endif()
    endforeach()
    if(NOT windows_own)
      message(FATAL_ERROR "${file} loads ${name}, which is neither in ${WAVTOH_DLL_DIR} nor one of Windows' own")
    endif()
  endforeach()
endwhile()

if(shipped)
  file(INSTALL ${shipped} DESTINATION "${CMAKE_INSTALL_PREFIX}")
endif()

# Copies the project's licence and each library's licence files (as the
# audio libraries' prefix keeps them) into TO.
file(MAKE_DIRECTORY ${TO})
file(COPY ${SOURCE}/LICENSE DESTINATION ${TO})
file(GLOB libraries LIST_DIRECTORIES true ${PREFIX}/share/licenses/*)
foreach(library IN LISTS libraries)
  # flac's GPL, LGPL and FDL cover its programs and documentation; libFLAC,
  # the part inside, is under the Xiph licence (COPYING.Xiph).
  if(library MATCHES "/flac$")
    file(COPY ${library} DESTINATION ${TO}
         PATTERN COPYING.GPL EXCLUDE PATTERN COPYING.LGPL EXCLUDE PATTERN COPYING.FDL EXCLUDE)
  else()
    file(COPY ${library} DESTINATION ${TO})
  endif()
endforeach()
# A page listing them, for hosts that list no folders.
file(GLOB_RECURSE licence_files RELATIVE ${TO} ${TO}/*)
list(SORT licence_files)
set(items "")
foreach(file IN LISTS licence_files)
  string(APPEND items "<li><a href=\"${file}\">${file}</a></li>\n")
endforeach()
file(WRITE ${TO}/index.html "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
  "<title>wavtoh: licences</title></head><body>\n<h1>Licences</h1>\n"
  "<p>wavtoh is under the MIT licence (LICENSE). The converter on the page holds these libraries, "
  "built from Debian's source packages (each folder's SOURCE names the package and version; "
  "wavtoh's scripts/build-audio-deps.sh builds them again), under their own licences:</p>\n"
  "<ul>\n${items}</ul>\n</body></html>\n")

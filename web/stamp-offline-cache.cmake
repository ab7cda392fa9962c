# Writes SITE/offline-files.js: the site's files and a name for the offline
# cache made from their contents.
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files offline-files.js)
list(SORT files)
set(all "")
set(list "")
foreach(file IN LISTS files)
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND all "${file} ${hash}\n")
  string(APPEND list "  './${file}',\n")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 version)
file(WRITE ${SITE}/offline-files.js
  "// Written by the build: what the page needs offline, and its version.\n"
  "self.wavtohOffline = {\n  cache: 'wavtoh-${version}',\n  files: [\n  './',\n${list}  ],\n};\n")

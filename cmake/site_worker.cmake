# Writes the page's service worker: the one list of the site's files that it
# keeps, each with its SHA-256 (the worker keeps a copy only when it is the
# file as built), and a version that changes whenever any of them, or the
# worker itself, does (their SHA-256 together). Run at build time, once the
# files are there:
#   cmake -DSITE=FOLDER -DTEMPLATE=sw.js -DFILES=a,b,c -P site_worker.cmake
string(REPLACE "," ";" files "${FILES}")
file(SHA256 ${TEMPLATE} sums)
set(entries)
foreach(file IN LISTS files)
  if(NOT EXISTS ${SITE}/${file})
    message(FATAL_ERROR "The site lacks ${file}, which its service worker keeps")
  endif()
  file(SHA256 ${SITE}/${file} sum)
  string(APPEND sums " ${sum} ${file}")
  list(APPEND entries "[\"${file}\", \"${sum}\"]")
  # The site's address is its page.
  if(file STREQUAL "index.html")
    list(APPEND entries "[\"./\", \"${sum}\"]")
  endif()
endforeach()
string(SHA256 version "${sums}")
string(SUBSTRING ${version} 0 16 QUIZ_SITE_VERSION)
list(JOIN entries ",\n  " QUIZ_SITE_FILES)
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)

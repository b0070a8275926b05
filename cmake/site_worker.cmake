# Writes the page's service worker: the one list of the site's files that it
# keeps, and a version that changes whenever any of them, or the worker
# itself, does (their SHA-256 together). Run at build time, once the files
# are there:
#   cmake -DSITE=FOLDER -DTEMPLATE=sw.js -DFILES=a,b,c -P site_worker.cmake
string(REPLACE "," ";" files "${FILES}")
file(SHA256 ${TEMPLATE} sums)
foreach(file IN LISTS files)
  if(NOT EXISTS ${SITE}/${file})
    message(FATAL_ERROR "The site lacks ${file}, which its service worker keeps")
  endif()
  file(SHA256 ${SITE}/${file} sum)
  string(APPEND sums " ${sum} ${file}")
endforeach()
string(SHA256 version "${sums}")
string(SUBSTRING ${version} 0 16 QUIZ_SITE_VERSION)
list(TRANSFORM files REPLACE "^(.+)$" "\"\\1\"")
list(JOIN files ", " QUIZ_SITE_FILES)
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)

# The web page's build (Debian's emscripten): the quiz and its console for the
# browser, and their pure unit tests run under node.

# The console ends the program by throwing; the browser's build catches only
# when told to.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

if(NOT BUILD_TESTING)
  return()
endif()

# The test framework, built from Debian's sources for this target.
set(QUIZ_GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian's googletest package)")
if(NOT EXISTS ${QUIZ_GTEST_SOURCES}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are missing at ${QUIZ_GTEST_SOURCES}: install the Debian package googletest")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUIZ_GTEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# A test program runs under node: its loader reads the module from the file
# at once (the browser's fetch takes no file names), it reads the machine's
# own files (test data in the source tree), and the process ends with the
# tests' status.
function(quiz_run_under_node target)
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
endfunction()

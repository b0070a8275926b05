# The web page's build (Debian's emscripten): the quiz and its console for the
# browser, and their pure unit tests run under node.

# The console ends a run by throwing; emscripten catches only when told to.
# The unit tests under node build the libraries so, as the native build does;
# the page's program is built apart, without (quiz_page_objects).
add_compile_options(-fexceptions)

# The page's program: the sources of the libraries it is made of, built again
# without C++ exceptions or run-time type information and optimised for size
# across them all (LTO). Under emscripten an exception costs a round trip
# through JavaScript at every call that may throw, and the instrumentation
# for the waits (ASYNCIFY) must follow each one; without them, the console
# ends a run where its end comes. What links them links with
# ${QUIZ_PAGE_OPTIMISATION} too.
set(QUIZ_PAGE_OPTIMISATION -flto -Oz)
# Of the runtime, the page's side of the program (its EM_JS code) copies
# strings in and out; what links it names them, as emscripten 3.1.69
# includes a runtime function that such code calls only when asked.
set(QUIZ_PAGE_RUNTIME -sEXPORTED_RUNTIME_METHODS=[UTF8ToString,stringToUTF8])
function(quiz_page_objects name)
  set(sources)
  foreach(library IN LISTS ARGN)
    get_target_property(library_sources ${library} SOURCES)
    get_target_property(folder ${library} SOURCE_DIR)
    foreach(source IN LISTS library_sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
      list(APPEND sources ${source})
    endforeach()
  endforeach()
  add_library(${name} OBJECT ${sources})
  add_dependencies(${name} ${ARGN})  # the sources they generate (the font)
  quiz_set_options(${name})
  target_compile_options(${name} PUBLIC -fno-exceptions -fno-rtti ${QUIZ_PAGE_OPTIMISATION})
endfunction()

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
  target_link_options(${target} PRIVATE -fexceptions
    -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
endfunction()

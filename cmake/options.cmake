# The project's build options, all in one place, and the settings that every
# target gets.

option(QUIZ_WERROR "Treat compiler warnings as errors (on in the presets and CI)" OFF)
option(QUIZ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUIZ_WINDOW "Build the window display (SDL2), a module loaded only when it is chosen" ON)
set(QUIZ_FONT_DIR /usr/share/consolefonts CACHE PATH
    "Folder of the VGA16 console fonts the glyphs are converted from (Debian's console-setup-linux)")
# CTest's standard switch, off unless asked for (the presets that run tests
# ask): a plain build, as an install from source makes it, needs only what
# the program needs to run, and none of the test and benchmark frameworks.
option(BUILD_TESTING "Build the tests and the benchmarks" OFF)
# The benchmarks are built with the tests, unless left out (as a
# distribution's build, which runs the tests but never the benchmarks, does).
include(CMakeDependentOption)
cmake_dependent_option(QUIZ_BENCHMARKS "Build the benchmarks (with the tests)" ON "BUILD_TESTING" OFF)
# The C++ runtime linked into the program (and into the window module, each
# its own copy, hidden from the other): a terminal run then maps only the
# parts it uses, not the whole shared library with its symbol tables, and
# stays within the memory of a C program of its kind. The sanitizers bring
# their own operator new, so they keep the shared runtime.
option(QUIZ_STATIC_CXX_RUNTIME "Link the C++ runtime into the program and its window module" ON)
option(QUIZ_FUZZ "Build the key decoder's fuzzer (clang)" OFF)

if(BUILD_TESTING)
  enable_testing()
endif()

set(quiz_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)

function(quiz_set_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  # -Wformat=2: a format that is not a literal (a translation held in a
  # variable) is an error too.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wformat=2)
  if(QUIZ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QUIZ_SANITIZE)
    target_compile_options(${target} PRIVATE ${quiz_sanitizers} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE ${quiz_sanitizers})
  endif()
  # Each function and datum in a section of its own, and the linker keeps
  # only those reached: of the C++ runtime linked in, the locale machinery
  # that std::filesystem's path conversions name but never reach stays out
  # (the program's code 1.38 MB -> 0.38 MB, a terminal run's memory 270 KiB
  # less). The web build's linker does so by itself.
  if(NOT EMSCRIPTEN)
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
    target_link_options(${target} PRIVATE LINKER:--gc-sections)
  endif()
  # No path of the machine it was built on stays in the program: file names in
  # debug information and error reports are relative to the source tree, and
  # a build tree outside it counts as "." too (as Debian's build flags do).
  target_compile_options(${target} PRIVATE -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" build_tree_inside)
  if(NOT build_tree_inside)
    target_compile_options(${target} PRIVATE -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# The program and its module link the C++ runtime statically when asked;
# the unwinder stays shared (libgcc_s), one for both, so that an exception
# thrown in the module is caught in the program.
function(quiz_link_cxx_runtime target)
  if(QUIZ_STATIC_CXX_RUNTIME AND NOT QUIZ_SANITIZE AND NOT EMSCRIPTEN)
    target_link_options(${target} PRIVATE -static-libstdc++)
  endif()
endfunction()

# A module the program loads when it needs it (NAME.so beside the program in
# the build tree): what it links stays its own, its own copy of the C++
# runtime included, and what it takes from the program comes from the
# program's exports.
function(quiz_add_module target name)
  add_library(${target} MODULE ${ARGN})
  quiz_set_options(${target})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/main)
  quiz_link_cxx_runtime(${target})
  target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL")
endfunction()

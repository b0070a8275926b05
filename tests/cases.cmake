# One test for each case a driver lists (tests/harness/cases.py): the driver
# is asked for its cases when the build is configured, and each case runs as
# DRIVER [GROUP] CASE ARGUMENTS..., named PREFIX_CASE.
#
#   quiz_add_cases(PREFIX prefix DRIVER driver.py [GROUP group] ARGUMENTS ... [PROPERTIES ...])
function(quiz_add_cases)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PREFIX;DRIVER;GROUP" "ARGUMENTS;PROPERTIES")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_DRIVER})
  execute_process(COMMAND ${Python3_EXECUTABLE} ${arg_DRIVER} --list ${arg_GROUP} OUTPUT_VARIABLE cases
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  foreach(case IN LISTS cases)
    add_test(NAME ${arg_PREFIX}_${case} COMMAND Python3::Interpreter ${arg_DRIVER} ${arg_GROUP} ${case} ${arg_ARGUMENTS})
    set_tests_properties(${arg_PREFIX}_${case} PROPERTIES SKIP_RETURN_CODE 77 ${arg_PROPERTIES})
  endforeach()
endfunction()

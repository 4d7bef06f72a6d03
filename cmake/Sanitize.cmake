# -DSANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer. The first report ends the process, so a test that
# trips one fails instead of scrolling past a warning. Frame pointers keep the
# stacks in the reports readable at any optimisation level.
option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# Environment for every test under CTest (empty without SANITIZE). Tests add it
# to their ENVIRONMENT property; see add_widget_test and the store tests.
set(SANITIZER_TEST_ENVIRONMENT "")

# sanitize_discovered_tests(<list>...): gives the tests that gtest_discover_tests
# finds (named by its TEST_LIST) the sanitizer environment. Its PROPERTIES
# option cannot carry a list, and the tests may have an ENVIRONMENT of their
# own, so the variables are added through ENVIRONMENT_MODIFICATION once CTest
# has read the discovered names.
function(sanitize_discovered_tests)
  if(NOT SANITIZER_TEST_ENVIRONMENT)
    return()
  endif()
  set(modifications "")
  foreach(assignment IN LISTS SANITIZER_TEST_ENVIRONMENT)
    string(REGEX REPLACE "^([^=]+)=(.*)$" "\\1=set:\\2" modification "${assignment}")
    list(APPEND modifications "${modification}")
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/sanitizer_environment.cmake)
  file(WRITE ${script} "")
  foreach(list IN LISTS ARGN)
    file(APPEND ${script}
      "if(${list})\n"
      "  set_tests_properties(\${${list}} PROPERTIES ENVIRONMENT_MODIFICATION \"${modifications}\")\n"
      "endif()\n")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

if(SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "SANITIZE=ON needs GCC or Clang")
  endif()
  # float-cast-overflow is not part of "undefined" in GCC; a double that does
  # not fit an integer is exactly the kind of fault we want to stop at.
  set(sanitize_flags
    -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_compile_options(${sanitize_flags})
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)

  set(suppressions ${CMAKE_CURRENT_LIST_DIR}/sanitizer-suppressions.txt)
  set(SANITIZER_TEST_ENVIRONMENT
    "ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${suppressions}:print_suppressions=0")
endif()

# -DSANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer. The first report ends the process, so a test that
# trips one fails instead of scrolling past a warning. Frame pointers keep the
# stacks in the reports readable at any optimisation level.
option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# Environment for every test under CTest (empty without SANITIZE), defined at
# the end. Tests add it to their ENVIRONMENT property; see add_widget_test and
# the store tests. SANITIZER_BROWSER_TEST_ENVIRONMENT is the same for tests
# whose process runs the help page's browser engine (the main window's tests),
# SANITIZER_DISPLAY_TEST_ENVIRONMENT for those on a virtual X display.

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
  # One script per call: a folder may call this more than once.
  list(GET ARGN 0 first)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/sanitizer_environment_${first}.cmake)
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
  # File and line in every stack of a report, at little cost in build time.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND sanitize_flags -gline-tables-only)
  else()
    list(APPEND sanitize_flags -g1)
  endif()
  add_compile_options(${sanitize_flags})
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)

  set(suppressions ${CMAKE_CURRENT_LIST_DIR}/sanitizer-suppressions.txt)
  set(SANITIZER_ASAN_OPTIONS
    "abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1")
  set(SANITIZER_OTHER_ENVIRONMENT
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${suppressions}:print_suppressions=0")
endif()

# sanitizer_environment(<variable> [<AddressSanitizer option>...]): the test
# environment with these options added to ASAN_OPTIONS (empty without SANITIZE).
function(sanitizer_environment variable)
  if(NOT SANITIZE)
    set(${variable} "" PARENT_SCOPE)
    return()
  endif()
  set(options ${SANITIZER_ASAN_OPTIONS} ${ARGN})
  list(JOIN options ":" options)
  set(${variable} "ASAN_OPTIONS=${options}" ${SANITIZER_OTHER_ENVIRONMENT} PARENT_SCOPE)
endfunction()

sanitizer_environment(SANITIZER_TEST_ENVIRONMENT)
# Qt WebEngine's Chromium frees some of its objects with the size of another
# type (seen in ~WebContentsAdapter, when the main window goes). The
# suppressions file cannot name a library for this check, so it is off in the
# processes that run the engine; everything else stays on there too, and
# -Wall's -Wdelete-non-virtual-dtor guards our own code against it.
sanitizer_environment(SANITIZER_BROWSER_TEST_ENVIRONMENT new_delete_type_mismatch=0)
# On a virtual X display the engine draws through Mesa's software GL driver,
# which leaks a few blocks and is unloaded before the leak check runs, so no
# suppression can name it: no leak check there (the same window is checked
# for leaks on the offscreen platform).
sanitizer_environment(SANITIZER_DISPLAY_TEST_ENVIRONMENT new_delete_type_mismatch=0 detect_leaks=0)


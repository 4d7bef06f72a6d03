# libFuzzer targets (tests/fuzz) are built in a sanitized test build whose
# compiler has libFuzzer (Clang). The libraries they reach into are compiled
# with fuzzer-no-link so that libFuzzer sees which branches an input took; the
# AddressSanitizer runtime of SANITIZE=ON supplies the hooks that needs, so
# the same libraries still link into the ordinary tests and programs.
set(FUZZ_TARGETS OFF)
if(SANITIZE AND BUILD_TESTING AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
  check_cxx_source_compiles([[
    #include <cstddef>
    #include <cstdint>
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *, std::size_t) { return 0; }
  ]] HAVE_LIBFUZZER)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(HAVE_LIBFUZZER)
    set(FUZZ_TARGETS ON)
  endif()
endif()
if(SANITIZE AND BUILD_TESTING AND NOT FUZZ_TARGETS)
  message(STATUS "Fuzz targets not built: they need Clang with libFuzzer")
endif()

# fuzz_instrument(<target>...): coverage for libFuzzer in these libraries.
function(fuzz_instrument)
  if(FUZZ_TARGETS)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
  endif()
endfunction()

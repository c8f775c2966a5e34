# Sanitizer and fuzzing instrumentation of the project's own targets.
#   PARVANE_SANITIZE  none | address (AddressSanitizer + UndefinedBehaviorSanitizer) | thread
#   PARVANE_LIBFUZZER ON adds libFuzzer coverage instrumentation (clang only).
# Third-party libraries come from Debian uninstrumented; the sanitizer runtimes
# still intercept their allocations and thread calls.
set(PARVANE_SANITIZE "none" CACHE STRING "Sanitizer build: none, address or thread")
set_property(CACHE PARVANE_SANITIZE PROPERTY STRINGS none address thread)
option(PARVANE_LIBFUZZER "Instrument for libFuzzer (clang only)" OFF)

if(NOT PARVANE_SANITIZE MATCHES "^(none|address|thread)$")
  message(FATAL_ERROR "PARVANE_SANITIZE must be none, address or thread, not '${PARVANE_SANITIZE}'")
endif()
if(PARVANE_LIBFUZZER AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "PARVANE_LIBFUZZER needs clang (configure with CXX=clang++-14)")
endif()

set(_parvane_san_flags "")
if(PARVANE_SANITIZE STREQUAL "address")
  # Undefined behaviour halts like a memory error; float division by zero is
  # well defined for IEEE floats and stays allowed.
  list(APPEND _parvane_san_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
  # The runtime describes every instrumented global and string literal of every object in a table of
  # pointers; in a position-independent program each pointer also needs a load-time relocation, a third of
  # the size of a test program that links the whole engine. Fixed-address programs leave the relocations out
  # and keep the build tree small enough for a CI machine's disk.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
elseif(PARVANE_SANITIZE STREQUAL "thread")
  list(APPEND _parvane_san_flags -fsanitize=thread)
endif()
if(NOT PARVANE_SANITIZE STREQUAL "none")
  list(APPEND _parvane_san_flags -fno-omit-frame-pointer)
endif()
set(PARVANE_SANITIZER_FLAGS "${_parvane_san_flags}" CACHE INTERNAL "")

# Applied by parvane_target_settings to every library, test and tool.
function(parvane_sanitizer_settings target)
  if(PARVANE_SANITIZER_FLAGS)
    target_compile_options(${target} PRIVATE ${PARVANE_SANITIZER_FLAGS})
    target_link_options(${target} PUBLIC ${PARVANE_SANITIZER_FLAGS})
  endif()
  if(PARVANE_LIBFUZZER)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

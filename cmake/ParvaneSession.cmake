# Session tests: a program under test on Xvfb with openbox, driven by real X input from a Python
# script built on tests/sessions/parvane_session.py (label "session").
#   parvane_session_test(NAME name SCRIPT script.py PROGRAM target [TIMEOUT seconds] [SANITIZED])
# The script gets --program (the target's file) and --output (build/sessions/<name>, where its
# screenshots and logs go). Sanitizer builds run only the sessions marked SANITIZED, and only under
# AddressSanitizer: there the system's X and D-Bus libraries are let off what is theirs (see
# tests/sessions/system-libraries.supp); ThreadSanitizer would need a Qt built for it. The window
# layer's own code runs sanitized in the offscreen tests.
find_package(Python3 COMPONENTS Interpreter)
set(PARVANE_SESSION_TOOLS "")
foreach(tool Xvfb openbox xdotool xwd xwininfo xprop)
  find_program(PARVANE_SESSION_TOOL_${tool} ${tool})
  if(NOT PARVANE_SESSION_TOOL_${tool})
    list(APPEND PARVANE_SESSION_TOOLS ${tool})
  endif()
endforeach()
if(PARVANE_SESSION_TOOLS OR NOT Python3_Interpreter_FOUND)
  message(STATUS "Session tests left out: missing ${PARVANE_SESSION_TOOLS} (scripts/setup.sh installs them)")
endif()

function(parvane_session_test)
  cmake_parse_arguments(S "SANITIZED" "NAME;SCRIPT;PROGRAM;TIMEOUT" "" ${ARGN})
  if(PARVANE_SESSION_TOOLS OR NOT Python3_Interpreter_FOUND)
    return()
  endif()
  if(NOT PARVANE_SANITIZE STREQUAL "none" AND NOT (S_SANITIZED AND PARVANE_SANITIZE STREQUAL "address"))
    return()
  endif()
  if(NOT S_TIMEOUT)
    set(S_TIMEOUT 60)
  endif()
  add_test(NAME Session.${S_NAME}
    COMMAND ${Python3_EXECUTABLE} -B "${S_SCRIPT}" --program "$<TARGET_FILE:${S_PROGRAM}>"
            --output "${PROJECT_BINARY_DIR}/sessions/${S_NAME}")
  set_tests_properties(Session.${S_NAME} PROPERTIES LABELS session TIMEOUT ${S_TIMEOUT}
    ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/sessions")
  if(PARVANE_SANITIZE STREQUAL "address")
    # libxkbcommon-x11 hands strndup a length within a buffer that is not terminated, which strict string
    # checks take for an overflow; the rest of the checks stay as the other tests have them.
    set_property(TEST Session.${S_NAME} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:max_allocation_size_mb=16384"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sessions/system-libraries.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
endfunction()

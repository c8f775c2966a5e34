# Session tests: a program under test on Xvfb with openbox, driven by real X input from a Python
# script built on tests/sessions/parvane_session.py (label "session").
#   parvane_session_test(NAME name SCRIPT script.py PROGRAM target [TIMEOUT seconds])
# The script gets --program (the target's file) and --output (build/sessions/<name>, where its
# screenshots and logs go). Not in sanitizer builds: the X libraries under the xcb platform trip
# them; the window layer's own code runs sanitized in the offscreen tests.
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
  cmake_parse_arguments(S "" "NAME;SCRIPT;PROGRAM;TIMEOUT" "" ${ARGN})
  if(PARVANE_SESSION_TOOLS OR NOT Python3_Interpreter_FOUND OR NOT PARVANE_SANITIZE STREQUAL "none")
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
endfunction()

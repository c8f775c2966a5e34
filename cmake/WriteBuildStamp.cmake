# Writes the header that names the source commit of this build when the tree is a git checkout. Run at every
# build; the file is rewritten only when its text changes, so that nothing recompiles more than once a commit.
# Arguments: -DOUTPUT=<header> -DSOURCE_DIR=<source tree>
set(build_commit "")
find_program(git_program git)
if(git_program)
  execute_process(COMMAND "${git_program}" -C "${SOURCE_DIR}" rev-parse --short=10 HEAD
                  OUTPUT_VARIABLE build_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(build_commit "")
  endif()
endif()
string(CONCAT text "// Written at build time: the source commit of this build.\n#pragma once\n\n"
         "#define PARVANE_BUILD_COMMIT \"${build_commit}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()

include(Sanitizers)

# Common compile settings of every project target.
function(parvane_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(PARVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  parvane_sanitizer_settings(${target})
  target_include_directories(${target} PUBLIC
    "${PROJECT_SOURCE_DIR}/Zelk/Source"
    "${PROJECT_SOURCE_DIR}/PVN/Source")
endfunction()

# Records a module for the include-direction check (tests/support/check_includes.py): its name, its folder and
# the modules it depends on ("X_all", the whole-archive form of module X, counts as X; the Controls modules count too).
#   parvane_record_module(NAME DIR dir DEPENDS lib...)
function(parvane_record_module name)
  cmake_parse_arguments(M "" "DIR" "DEPENDS" ${ARGN})
  set(modules "")
  foreach(dependency ${M_DEPENDS})
    if(dependency MATCHES "^(Zelk_|PVN|Controls|CmdRenderer$)")
      string(REGEX REPLACE "_all$" "" dependency "${dependency}")
      list(APPEND modules ${dependency})
    endif()
  endforeach()
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${M_DIR}")
  set_property(GLOBAL APPEND PROPERTY PARVANE_MODULES "${name}")
  set_property(GLOBAL PROPERTY PARVANE_MODULE_DIR_${name} "${folder}")
  set_property(GLOBAL PROPERTY PARVANE_MODULE_DEPENDS_${name} "${modules}")
endfunction()

# A module library from every source file of its folder (subfolders included, except those that hold a
# CMakeLists.txt: modules of their own).
#   parvane_module(NAME DEPENDS lib...)
# Modules depend downward only: a module of the project (Zelk_*, PVN*) named in DEPENDS must
# have been added before, so the modules cannot form a cycle and each static library appears
# once on a link line, in order.
function(parvane_module name)
  cmake_parse_arguments(M "" "" "DEPENDS" ${ARGN})
  foreach(dependency ${M_DEPENDS})
    if(dependency MATCHES "^(Zelk_|PVN)" AND NOT TARGET ${dependency})
      message(FATAL_ERROR "Module ${name} depends on ${dependency}, which is not added before it: "
                          "modules depend downward only.")
    endif()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(nested_list ${nested})
    get_filename_component(nested_dir "${nested_list}" DIRECTORY)
    foreach(source ${sources})
      string(FIND "${source}" "${nested_dir}/" position)
      if(position EQUAL 0)
        list(REMOVE_ITEM sources "${source}")
      endif()
    endforeach()
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    parvane_target_settings(${name})
    target_link_libraries(${name} PUBLIC ${M_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE
      "${PROJECT_SOURCE_DIR}/Zelk/Source" "${PROJECT_SOURCE_DIR}/PVN/Source")
    target_link_libraries(${name} INTERFACE ${M_DEPENDS})
  endif()
  parvane_record_module(${name} DIR "${CMAKE_CURRENT_SOURCE_DIR}" DEPENDS ${M_DEPENDS})
endfunction()

# The whole-archive form of a module, NAME_all: component classes register themselves from static
# initialisers, which a plain static link would drop when nothing names them, so programs that need the
# registered classes link this target to keep every object file of the module. Modules above it depend on
# NAME_all too: one program cannot link the same archive both whole and plain.
#   parvane_whole_archive(NAME)
function(parvane_whole_archive name)
  add_library(${name}_all INTERFACE)
  target_link_libraries(${name}_all INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
endfunction()

# CTest labels given to single tests by their GoogleTest names ("Suite.Test").
# Each label holds GoogleTest filter patterns; a test takes the first label
# whose patterns match it (one label per test). The ThreadSanitizer run
# selects the label "tsan".
#   parvane_test_labels(LABEL pattern...)   (call before the parvane_test calls)
function(parvane_test_labels label)
  get_property(labels GLOBAL PROPERTY PARVANE_TEST_LABELS)
  if(NOT label IN_LIST labels)
    set_property(GLOBAL APPEND PROPERTY PARVANE_TEST_LABELS ${label})
  endif()
  set_property(GLOBAL APPEND PROPERTY PARVANE_TEST_LABEL_${label} ${ARGN})
endfunction()
# The command explorer's random runs over every window: their own label, run on their own (scripts/explore.sh runs
# them longer).
parvane_test_labels(explore "CommandExplorer*")
# The main window's tests and those of the dialogs and editor state whose names the thread-sanitizer patterns
# below would take are kept out of that run: they test windows, and the threads they start are those of the
# rendering, cache and environment tests that the run holds.
parvane_test_labels(window "Browser*" "ControlPreviewFormTest.*" "FilterInfoFormTest.*" "FilterEditorStateTest.*"
  "FilterEditorEditingTest.*" "FilterEditorImageStepsTest.*"
  "FilterEditorGraphTest.*" "FilterEditorPanelsTest.*" "FilterEditorEventsTest.*" "FilterEditorImagesTest.*" "FilterEditorCommandsTest.*"
  "FilterEditorPaletteTest.*" "FilterSubmitFormTest.*" "DownloadFiltersFormTest.*" "RenderPageTest.*"
  "DownloadFiltersPreviewTest.*")
# The factory library's tests render every shipped filter at its ends and presets: a test of the filters, which
# alone would take five minutes under ThreadSanitizer, where the rendering tests cover the threads.
parvane_test_labels(library "FactoryLibrary*")
parvane_test_labels(tsan
  "*Thread*" "*Lock*" "*Mutex*" "*Environment*" "*Cache*" "*Render*" "*Tls*" "DataExchangeTest.*"
  "ProjectImportTest.*")

# One GoogleTest program from every test source of a folder under tests/.
#   parvane_test(NAME DIR dir DEPENDS lib... [LABEL label] [EXCLUDE subfolder...] [SERIAL])
# LABEL gives every test of the program that label in place of the pattern
# labels above. EXCLUDE leaves out subfolders that hold the tests of a module of their own.
# SERIAL runs each test of the program alone (timing checks).
function(parvane_test name)
  cmake_parse_arguments(T "SERIAL" "DIR;LABEL" "DEPENDS;EXCLUDE" ${ARGN})
  set(serial "")
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${T_DIR}/*.cpp")
  foreach(excluded ${T_EXCLUDE})
    foreach(source ${sources})
      string(FIND "${source}" "${T_DIR}/${excluded}/" position)
      if(position EQUAL 0)
        list(REMOVE_ITEM sources "${source}")
      endif()
    endforeach()
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  parvane_target_settings(${name})
  # The shared test objects are added as sources, not linked: their libraries are those of the
  # test, which then appear once each, in order.
  target_sources(${name} PRIVATE $<TARGET_OBJECTS:parvane_test_support>)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${T_DEPENDS} GTest::gmock GTest::gtest)
  target_compile_definitions(${name} PRIVATE PARVANE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # The test framework's and the standard library's headers are parsed once per program, not once per source.
  # Precompiled, they lose the quiet of system headers, and GCC 12's false alarms on the inlined copies of the
  # standard strings (its bugs 105329 and 105651) come back in the test programs.
  target_precompile_headers(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/TestPrecompiled.h")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
  endif()

  if(T_LABEL)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 900 LABELS ${T_LABEL} ${serial})
    return()
  endif()
  # One discovery per label, filtered to its patterns minus those of the
  # labels before it, and one for the remaining tests.
  get_property(labels GLOBAL PROPERTY PARVANE_TEST_LABELS)
  set(taken "")
  foreach(label ${labels})
    get_property(patterns GLOBAL PROPERTY PARVANE_TEST_LABEL_${label})
    list(JOIN patterns ":" filter)
    if(taken)
      list(JOIN taken ":" negative)
      string(APPEND filter "-${negative}")
    endif()
    gtest_discover_tests(${name} TEST_FILTER "${filter}" DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
      PROPERTIES TIMEOUT 900 LABELS ${label} ${serial})
    list(APPEND taken ${patterns})
  endforeach()
  set(filter "*")
  if(taken)
    list(JOIN taken ":" negative)
    set(filter "*-${negative}")
  endif()
  gtest_discover_tests(${name} TEST_FILTER "${filter}" DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 900 ${serial})
endfunction()

# The targets a target links, directly or through the libraries it links (project targets only).
function(parvane_link_closure target out)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    list(APPEND pending ${links})
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when the target links, directly or not, a target whose name matches one
# of the regular expressions: the layering rules that no include path can express.
#   parvane_forbid_links(TARGET regex...)
function(parvane_forbid_links target)
  parvane_link_closure(${target} closure)
  foreach(linked ${closure})
    foreach(pattern ${ARGN})
      if(linked MATCHES "${pattern}")
        message(FATAL_ERROR "${target} links ${linked}, which it must not link (rule: ${pattern}).")
      endif()
    endforeach()
  endforeach()
endfunction()

# A test that the program loads none of gSOAP, OpenSSL (libssl, libcrypto), CLucene, libcurl or Qt.
#   parvane_linked_libraries_test(PROGRAM)
function(parvane_linked_libraries_test program)
  if(NOT TARGET ${program})
    return()
  endif()
  add_test(NAME LinkedLibraries.${program}
    COMMAND sh -c "found=$(ldd \"$1\" | grep -E 'lib(gsoap|ssl|crypto|clucene|curl|Qt)'); [ -z \"$found\" ] || { echo \"$found\"; exit 1; }"
            sh "$<TARGET_FILE:${program}>")
endfunction()

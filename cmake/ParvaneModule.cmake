# Common compile settings of every project target.
function(parvane_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(PARVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PUBLIC
    "${PROJECT_SOURCE_DIR}/Zelk/Source"
    "${PROJECT_SOURCE_DIR}/PVN/Source")
endfunction()

# A module library from every source file of its folder (subfolders included).
#   parvane_module(NAME DEPENDS lib...)
function(parvane_module name)
  cmake_parse_arguments(M "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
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
endfunction()

# One GoogleTest program from every test source of a folder under tests/.
#   parvane_test(NAME DIR dir DEPENDS lib...)
function(parvane_test name)
  cmake_parse_arguments(T "" "DIR" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${T_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  parvane_target_settings(${name})
  target_link_libraries(${name} PRIVATE ${T_DEPENDS} parvane_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE PARVANE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

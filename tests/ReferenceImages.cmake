# Reference pictures of the examples: one test per example task list (examples/tasks/*.xml) renders it with
# the command-line renderer and compares every result with tests/data/references/<task list>/. Adding a task
# list and its references (scripts/update-references.sh) is all a new example needs.

# The picture comparer shared by the reference check, pvn-imgcmp and the gallery thumbnails.
add_library(parvane_image_difference STATIC support/ImageDifference.cpp)
parvane_target_settings(parvane_image_difference)
target_link_libraries(parvane_image_difference PUBLIC Zelk_Graphics Zelk_IO Zelk_Core)
target_include_directories(parvane_image_difference PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)

foreach(tool IN ITEMS pvn-imgcmp:ImageCompareProgram pvn-reference-check:ReferenceCheckProgram
                      pvn-thumbnail:ThumbnailProgram)
  string(REPLACE ":" ";" parts "${tool}")
  list(GET parts 0 program)
  list(GET parts 1 source)
  add_executable(${program} support/${source}.cpp support/ProgramRun.cpp support/TestProgramHooks.cpp)
  parvane_target_settings(${program})
  target_link_libraries(${program} PRIVATE parvane_image_difference)
endforeach()

# The gallery's picture of every curve preset, sampled through the component classes.
add_executable(pvn-curve-presets-picture support/CurvePresetsPictureProgram.cpp support/PresetCurves.cpp
               support/TestProgramHooks.cpp)
parvane_target_settings(pvn-curve-presets-picture)
target_link_libraries(pvn-curve-presets-picture PRIVATE parvane_image_difference PVNLibComponents_all)

parvane_test(ReferenceImages_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/ReferenceImages
             DEPENDS parvane_image_difference)

# The tolerance of every reference comparison (samples 0..1): two levels of 255 at most, a quarter level mean.
set(PARVANE_REFERENCE_MAX 0.0079)
set(PARVANE_REFERENCE_MEAN 0.00099)
if(TARGET pvn-cmdrenderer)
  file(GLOB parvane_example_task_lists CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/examples/tasks/*.xml")
  foreach(task_list IN LISTS parvane_example_task_lists)
    get_filename_component(stem "${task_list}" NAME_WE)
    add_test(NAME ReferenceImage.${stem}
      COMMAND pvn-reference-check --renderer "$<TARGET_FILE:pvn-cmdrenderer>"
              --example-images "$<TARGET_FILE:pvn-example-images>" --examples "${PROJECT_SOURCE_DIR}/examples"
              --references "${PROJECT_SOURCE_DIR}/tests/data/references"
              --max ${PARVANE_REFERENCE_MAX} --mean ${PARVANE_REFERENCE_MEAN} "${task_list}")
    set_tests_properties(ReferenceImage.${stem} PROPERTIES TIMEOUT 1500 LABELS reference)
  endforeach()
  add_dependencies(pvn-reference-check pvn-cmdrenderer pvn-example-images)
endif()

# The comparer's own tests run the reference check on a wrong and a missing reference.
if(TARGET ReferenceImages_tests AND TARGET pvn-cmdrenderer)
  add_dependencies(ReferenceImages_tests pvn-reference-check)
  target_compile_definitions(ReferenceImages_tests PRIVATE
    PARVANE_REFERENCE_CHECK="$<TARGET_FILE:pvn-reference-check>"
    PARVANE_CMDRENDERER="$<TARGET_FILE:pvn-cmdrenderer>"
    PARVANE_EXAMPLE_IMAGES="$<TARGET_FILE:pvn-example-images>"
    PARVANE_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
endif()

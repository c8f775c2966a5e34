# The filter editor workspace's mark pictures and cursors: drawn at build time into
# "${parvane_workspace_marks_dir}" by a small generator of their own.
set(parvane_workspace_marks_dir "${PROJECT_BINARY_DIR}/resources/Workspace" CACHE INTERNAL "The workspace marks folder")
add_executable(pvn-workspace-marks "${PROJECT_SOURCE_DIR}/resources/tools/MakeWorkspaceMarks.cpp"
  "${PROJECT_SOURCE_DIR}/tests/support/TestProgramHooks.cpp")
parvane_target_settings(pvn-workspace-marks)
target_link_libraries(pvn-workspace-marks PRIVATE Zelk_Graphics)

set(parvane_workspace_marks_files "")
foreach(name ConnectorNose NoseDrag ConnectorArrow LockPreview LockPreviewTransparent ConnectionWarning
             HDRInputHighlight HDROutputHighlight)
  list(APPEND parvane_workspace_marks_files "${parvane_workspace_marks_dir}/${name}.tga"
       "${parvane_workspace_marks_dir}/${name}@2x.tga")
endforeach()
foreach(name Hand Connect Zoom ZoomOut ZoomEmpty)
  list(APPEND parvane_workspace_marks_files "${parvane_workspace_marks_dir}/${name}.bmp"
       "${parvane_workspace_marks_dir}/${name}@2x.bmp")
endforeach()
add_custom_command(OUTPUT ${parvane_workspace_marks_files}
  COMMAND pvn-workspace-marks "${parvane_workspace_marks_dir}"
  DEPENDS pvn-workspace-marks
  COMMENT "Drawing the workspace marks and cursors"
  VERBATIM)
add_custom_target(pvn-workspace-marks-files ALL DEPENDS ${parvane_workspace_marks_files})
